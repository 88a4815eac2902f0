/*
 * Keeps an array's extents in one normal form, at least two of them and no trailing 1 after the
 * second, so that equal shapes compare and hash alike. The constructor from a list normalises and
 * stores the element count, which reshape and check then test against. Short lists live inside the
 * object, longer ones in a block that copies share. The free functions read the normalised
 * extents, and length folds the trailing ones into the last subscript's span.
 */
#include <lang/core/array_size.hpp>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

#include "text.hpp"

namespace lang::core {

namespace {

// Names the extents, the first few of a long list, so the message stays short.
[[noreturn]] void throw_too_many_elements(unsigned long const* dims, std::size_t count) {
  constexpr std::size_t kShown = 8;
  std::string text = "lang::core::ArraySize: the extents ";
  for (std::size_t i = 0; i < count && i < kShown; ++i) {
    if (i) text += ", ";
    detail::append_text(text, dims[i]);
  }
  if (count > kShown) text += ", ...";
  text += " give more elements than 64 bits can count";
  throw std::length_error(text);
}

}  // namespace

ArraySize::ArraySize() noexcept : n_(2), elements_(1), small_{1, 1, 1, 1} {}

ArraySize::ArraySize(unsigned long const* dims, std::size_t count)
    : n_(2), elements_(1), small_{1, 1, 1, 1} {
  // Trailing ones are dropped, but never below two extents: {2, 3, 1, 1} is kept as 2x3, while {5}
  // is padded to 5x1 and an empty list gives 1x1.
  std::size_t n = count;
  while (n > 2 && dims[n - 1] == 1) --n;
  // Multiplying only the non-zero extents keeps every partial product of the
  // extents (the spans of folded subscripts, the strides) within 64 bits too.
  unsigned long product = 1;
  bool empty = false;
  // A zero extent does not excuse an overflow: {0, 2^40, 2^40} still throws, because the other two
  // multiply to 2^80.
  for (std::size_t i = 0; i < n; ++i) {
    if (dims[i] == 0) {
      empty = true;
    } else if (__builtin_mul_overflow(product, dims[i], &product)) {
      throw_too_many_elements(dims, count);
    }
  }
  std::size_t const nd = std::max<std::size_t>(n, 2);
  std::shared_ptr<unsigned long[]> large;
  unsigned long* out = small_;
  if (nd > kInline) {
    large = std::make_shared<unsigned long[]>(nd);
    out = large.get();
  }
  std::fill(std::copy(dims, dims + n, out), out + nd, 1UL);
  large_ = std::move(large);
  n_ = nd;
  elements_ = empty ? 0 : product;
}

ArraySize::ArraySize(std::initializer_list<unsigned long> dims)
    : ArraySize(dims.begin(), dims.size()) {}

// Copying shares the large block instead of allocating a new one, which is what lets it be
// noexcept.
ArraySize::ArraySize(ArraySize const& o) noexcept
    : n_(o.n_), elements_(o.elements_), large_(o.large_) {
  std::copy(o.small_, o.small_ + kInline, small_);
}

ArraySize::ArraySize(ArraySize&& o) noexcept
    : n_(o.n_), elements_(o.elements_), large_(std::move(o.large_)) {
  std::copy(o.small_, o.small_ + kInline, small_);
  // The source has given up its large block, so it becomes a valid 1x1; its old count could
  // promise extents it no longer holds.
  o.n_ = 2;
  o.elements_ = 1;
  std::fill(o.small_, o.small_ + kInline, 1UL);
}

ArraySize& ArraySize::operator=(ArraySize o) noexcept {
  swap(*this, o);
  return *this;
}

void swap(ArraySize& a, ArraySize& b) noexcept {
  std::swap(a.n_, b.n_);
  std::swap(a.elements_, b.elements_);
  std::swap(a.small_, b.small_);
  std::swap(a.large_, b.large_);
}

ArraySize ArraySize::reshape(ArraySize const& s) const {
  if (s.numElements() != numElements())
    throw std::invalid_argument("lang::core::ArraySize::reshape: " + std::to_string(numElements()) +
                                " elements cannot take a shape of " +
                                std::to_string(s.numElements()));
  return s;
}

void ArraySize::check(unsigned long i) const {
  if (i >= numElements())
    throw std::out_of_range("lang::core::ArraySize: position " + std::to_string(i) +
                            " is beyond the " + std::to_string(numElements()) + " elements");
}

bool operator==(ArraySize const& a, ArraySize const& b) noexcept {
  // The counts are compared first, since std::equal reads as many extents from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::uint8_t compare(ArraySize const& a, ArraySize const& b) noexcept {
  // Fewer extents sort first whatever their values, so 5x5 comes before 1x1x2.
  if (a.size() != b.size()) return a.size() < b.size() ? 1 : 2;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::uint8_t r = detail::order(a(i), b(i))) return r;
  return 0;
}

std::uint64_t hash_value(ArraySize const& s) noexcept {
  std::uint64_t h = detail::mix(0, s.size());
  for (unsigned long d : s) h = detail::mix(h, d);
  return h;
}

std::ostream& operator<<(std::ostream& os, ArraySize const& s) {
  std::string text;
  detail::append_extents(text, s, ", ");
  return detail::write_text(os, text);
}

unsigned long length(ArraySize const& size, unsigned long k, dorn::Positive<unsigned long> n) {
  if (k >= n.value())
    throw std::out_of_range("lang::core::length: subscript " + std::to_string(k) + " of " +
                            std::to_string(n.value()));
  if (k + 1 < n.value()) return size(k);
  // Fits: the extents' product, over the non-zero ones, fits by construction.
  unsigned long span = 1;
  // For 2x3x4 under two subscripts, k = 0 spans 2 and k = 1 spans 3 * 4 = 12. A last subscript
  // beyond the stored extents spans 1.
  for (std::size_t i = k; i < size.size(); ++i) span *= size(i);
  return span;
}

}  // namespace lang::core
