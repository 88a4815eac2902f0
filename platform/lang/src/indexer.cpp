/*
 * Turns a list of subscript ranges into a compact plan for walking the selected elements. The
 * builder collects ranges, and its conversion to Indexer checks them against the size, then
 * reduces them to a base offset plus as few strided dimensions as it can. The first extent varies
 * fastest, so strides grow from left to right.
 */
#include <lang/core/indexer.hpp>

#include <stdexcept>
#include <string>

namespace lang::core {

IndexerBuilder::IndexerBuilder(ArraySize size) : size_(std::move(size)) {}

IndexerBuilder& IndexerBuilder::append_(std::shared_ptr<void const> owner,
                                        std::span<unsigned long const> positions) {
  ranges_.push_back(Range{std::move(owner), positions.data(), positions.size()});
  return *this;
}

IndexerBuilder& IndexerBuilder::append_(CountingRange range) {
  // A null list marks a range that counts 0 to n - 1 and needs no owner.
  ranges_.push_back(Range{nullptr, nullptr, range.n});
  return *this;
}

IndexerBuilder::operator Indexer() const {
  if (ranges_.empty()) throw std::invalid_argument("lang::core::IndexerBuilder: no subscripts");
  dorn::Positive<unsigned long> const n(ranges_.size());

  // A position beyond its span would read or write outside the array, so
  // every range is checked here, once, rather than trusted.
  std::vector<unsigned long> lengths;
  lengths.reserve(ranges_.size());
  for (std::size_t k = 0; k < ranges_.size(); ++k) {
    Range const& r = ranges_[k];
    unsigned long const span = length(size_, k, n);
    // A counting range ends at len - 1, so comparing its length is enough; a list needs each
    // position tested.
    bool bad = !r.list && r.len > span;
    for (unsigned long i = 0; r.list && i < r.len && !bad; ++i) bad = r.list[i] >= span;
    if (bad)
      throw std::out_of_range("lang::core::IndexerBuilder: subscript " + std::to_string(k + 1) +
                              " reaches beyond its " + std::to_string(span) + " positions");
    lengths.push_back(r.len);
  }

  Indexer ix;
  ix.size_ = ArraySize(lengths.data(), lengths.size());
  ix.count_ = ix.size_.numElements();
  if (ix.count_ == 0) return ix;

  unsigned long stride = 1;
  for (std::size_t k = 0; k < ranges_.size(); ++k) {
    Range const& r = ranges_[k];
    if (r.len == 1) {
      ix.base_ += (r.list ? r.list[0] : 0) * stride;
    } else if (!r.list && !ix.dims_.empty() && !ix.dims_.back().list &&
               ix.dims_.back().stride * ix.dims_.back().len == stride) {
      // The previous range ends exactly where this one's stride begins, so both run as one: full
      // ranges over 2x3 become a single run of 6.
      ix.dims_.back().len *= r.len;
    } else {
      ix.dims_.push_back(Indexer::Dim{r.list, r.len, stride});
      // The plan keeps only a raw pointer to the list, so the owner must be held with it.
      if (r.owner) ix.owners_.push_back(r.owner);
    }
    stride *= size_(k);
  }
  // Every range was a single position, so base_ already holds the whole offset.
  if (ix.dims_.empty()) ix.dims_.push_back(Indexer::Dim{nullptr, 1, 0});
  return ix;
}

unsigned long Indexer::outer_offset(unsigned long j) const noexcept {
  unsigned long off = base_;
  // Dimension 0 is left out. j is split with dimension 1 fastest: with lengths 2 and 3, j = 3
  // gives positions 1 and 1.
  for (std::size_t d = 1; d < dims_.size(); ++d) {
    Dim const& D = dims_[d];
    off += D.at(j % D.len);
    j /= D.len;
  }
  return off;
}

}  // namespace lang::core
