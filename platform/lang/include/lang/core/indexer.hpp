// Indexers: the linear positions, in an array of a given size, of the elements
// that one range per subscript selects. A subscript's range is either the
// counting range [0, n) or a list of positions that an owner keeps alive;
// subscript k spans length(size, k, n) positions (the last one folds all later
// dimensions). Positions come out in the column-major order of the selection.
//
//   lang::core::IndexerBuilder b(lang::core::ArraySize{3, 4});
//   b.append_(lang::core::CountingRange{3});  b.append_(owner, std::span(cols));
//   lang::core::Indexer ix = b;  ix.for_each([&](unsigned long p) { *out++ = src[p]; });
#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <lang/core/array_size.hpp>

namespace lang::core {

// The positions 0, 1, ..., n - 1.
struct CountingRange {
  unsigned long n;
};

class Indexer;

namespace detail {
// Ranges whose positions can be read in place, without a copy.
template <class R>
concept ContiguousPositions = std::ranges::contiguous_range<R const> &&
                              std::same_as < std::remove_cv_t<std::ranges::range_value_t<R const>>,
unsigned long > ;

// Any owner becomes a shared handle; a shared_ptr is taken as it is.
template <class O>
std::shared_ptr<void const> hold(O&& owner) {
  using D = std::remove_cvref_t<O>;
  if constexpr (std::is_convertible_v<D, std::shared_ptr<void const>>)
    return std::forward<O>(owner);
  else
    return std::make_shared<D const>(std::forward<O>(owner));
}
}  // namespace detail

class IndexerBuilder {
 public:
  explicit IndexerBuilder(ArraySize size);

  // The next subscript: positions read from a contiguous range that owner keeps alive.
  IndexerBuilder& append_(std::shared_ptr<void const> owner,
                          std::span<unsigned long const> positions);
  // The next subscript: the counting range [0, n).
  IndexerBuilder& append_(CountingRange range);
  // The next subscript: (owner, positions), where positions is any forward
  // range of unsigned positions. A contiguous list of unsigned long is read in
  // place (an owning one is kept with the owner); any other range, type-erased
  // ones included, is read once here, so the walk never goes through it.
  template <class Owner, class R>
  IndexerBuilder& append_(std::pair<Owner, R> positions);

  // Checks every range against the span of its subscript: std::invalid_argument
  // without subscripts, std::out_of_range for a position (or a counting range)
  // beyond the span, std::length_error for a selection whose element count
  // does not fit in 64 bits. The builder is left unchanged.
  operator Indexer() const;

 private:
  struct Range {
    std::shared_ptr<void const> owner;
    unsigned long const* list;  // null: counting range
    unsigned long len;
  };
  ArraySize size_;
  std::vector<Range> ranges_;
};

class Indexer {
  // A dimension of the walk. Subscripts of length 1 are folded into base_ and
  // adjacent counting ranges that lie contiguously are merged, so the walk
  // only has dimensions of length 2 or more (or one of length 1 when a single
  // element is selected).
  struct Dim {
    unsigned long const* list;  // null: counting range
    unsigned long len;
    unsigned long stride;
    unsigned long at(unsigned long c) const noexcept { return (list ? list[c] : c) * stride; }
  };

 public:
  class Iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = unsigned long;
    using difference_type = std::ptrdiff_t;
    using reference = unsigned long;
    using pointer = void;

    Iterator() noexcept = default;

    unsigned long dereference() const noexcept { return outer_ + inner_.at(c_); }
    void increment() noexcept {
      ++i_;
      if (++c_ == inner_.len && i_ != ix_->count_) {
        c_ = 0;
        outer_ = ix_->outer_offset(++j_);
      }
    }
    bool equal(Iterator const& o) const noexcept { return i_ == o.i_; }

    unsigned long operator*() const noexcept { return dereference(); }
    Iterator& operator++() noexcept {
      increment();
      return *this;
    }
    Iterator operator++(int) noexcept {
      Iterator t = *this;
      increment();
      return t;
    }
    friend bool operator==(Iterator const& a, Iterator const& b) noexcept { return a.equal(b); }

   private:
    friend class Indexer;
    Iterator(Indexer const* ix, unsigned long i) noexcept;
    Indexer const* ix_ = nullptr;
    Dim inner_{nullptr, 1, 0};  // a copy of the innermost dimension, read per element
    unsigned long i_ = 0;       // position in the selection
    unsigned long c_ = 0;       // counter of the innermost dimension
    unsigned long j_ = 0;       // linear counter over the outer dimensions
    unsigned long outer_ = 0;   // offset contributed by the outer dimensions
  };

  // The selection's size: one extent per subscript, the length of its range.
  ArraySize const& size() const noexcept { return size_; }

  Iterator begin() const noexcept { return Iterator(this, 0); }
  Iterator end() const noexcept { return Iterator(this, count_); }

  // Calls f(position) for every selected element, in iteration order; the
  // innermost dimension is a tight loop. Always inlined, so that the state f
  // captures by reference (an output cursor) can live in registers.
  template <class F>
  [[gnu::always_inline]] inline void for_each(F&& f) const;
  // Calls f(first, n) for every stretch of n consecutive positions first,
  // first + 1, ... in iteration order: a whole stretch where the innermost
  // dimension is a contiguous counting range, single positions (n = 1)
  // otherwise. Lets a caller move contiguous blocks at once.
  template <class F>
  [[gnu::always_inline]] inline void for_each_run(F&& f) const;

 private:
  friend class IndexerBuilder;
  Indexer() = default;
  unsigned long outer_offset(unsigned long j) const noexcept;
  // Calls inner(offset) once per combination of the outer dimensions' positions,
  // in iteration order; inner walks the first dimension from that offset.
  template <class Inner>
  [[gnu::always_inline]] inline void walk_outer(Inner&& inner) const;

  ArraySize size_;
  unsigned long count_ = 0;  // number of selected elements
  unsigned long base_ = 0;   // offset of the folded subscripts
  std::vector<Dim> dims_;    // at least one entry while count_ > 0
  std::vector<std::shared_ptr<void const>> owners_;
};

inline Indexer::Iterator::Iterator(Indexer const* ix, unsigned long i) noexcept
    : ix_(ix),
      inner_(ix->dims_.empty() ? Dim{nullptr, 1, 0} : ix->dims_[0]),
      i_(i),
      outer_(ix->base_) {
  if (i != 0) return;
  for (std::size_t d = 1; d < ix->dims_.size(); ++d) outer_ += ix->dims_[d].at(0);
}

template <class Owner, class R>
IndexerBuilder& IndexerBuilder::append_(std::pair<Owner, R> positions) {
  auto in_place = [](auto const& r) {
    auto const first = std::ranges::begin(r);
    return std::span<unsigned long const>(std::to_address(first),
                                          static_cast<std::size_t>(std::ranges::end(r) - first));
  };
  if constexpr (detail::ContiguousPositions<R> && std::ranges::borrowed_range<R>) {
    std::span<unsigned long const> const s = in_place(std::as_const(positions.second));
    return append_(detail::hold(std::move(positions.first)), s);
  } else if constexpr (detail::ContiguousPositions<R>) {
    // The range owns its positions: keep it, and read the kept copy.
    auto kept = std::make_shared<std::pair<Owner, R> const>(std::move(positions));
    std::span<unsigned long const> const s = in_place(kept->second);
    return append_(std::shared_ptr<void const>(std::move(kept)), s);
  } else {
    auto list = std::make_shared<std::vector<unsigned long>>();
    for (auto&& p : positions.second) {
      static_assert(std::unsigned_integral<std::remove_cvref_t<decltype(p)>>,
                    "positions must be unsigned");
      list->push_back(p);
    }
    std::span<unsigned long const> const s(*list);
    return append_(std::shared_ptr<void const>(std::move(list)), s);
  }
}

template <class Inner>
inline void Indexer::walk_outer(Inner&& inner) const {
  std::size_t const nd = dims_.size();
  unsigned long off = base_;
  for (std::size_t d = 1; d < nd; ++d) off += dims_[d].at(0);
  if (nd == 1) {
    inner(off);
    return;
  }
  // Odometer over the outer dimensions; the offset is kept up to date by
  // swapping one dimension's term at a time (unsigned arithmetic wraps back).
  unsigned long few[8] = {};
  std::unique_ptr<unsigned long[]> many;
  unsigned long* const c = nd <= 8 ? few : (many = std::make_unique<unsigned long[]>(nd)).get();
  for (;;) {
    inner(off);
    std::size_t d = 1;
    for (; d < nd; ++d) {
      Dim const& D = dims_[d];
      off -= D.at(c[d]);
      if (++c[d] < D.len) {
        off += D.at(c[d]);
        break;
      }
      c[d] = 0;
      off += D.at(0);
    }
    if (d == nd) return;
  }
}

template <class F>
inline void Indexer::for_each(F&& f) const {
  if (count_ == 0) return;
  Dim const in = dims_[0];
  walk_outer([&](unsigned long off) {
    if (in.list) {
      for (unsigned long c = 0; c < in.len; ++c) f(off + in.list[c] * in.stride);
    } else if (in.stride == 1) {
      for (unsigned long c = 0; c < in.len; ++c) f(off + c);
    } else {
      for (unsigned long c = 0; c < in.len; ++c) f(off + c * in.stride);
    }
  });
}

template <class F>
inline void Indexer::for_each_run(F&& f) const {
  if (count_ == 0) return;
  Dim const in = dims_[0];
  walk_outer([&](unsigned long off) {
    if (!in.list && in.stride == 1) {
      f(off, in.len);
    } else {
      for (unsigned long c = 0; c < in.len; ++c) f(off + in.at(c), 1UL);
    }
  });
}

}  // namespace lang::core
