// Array sizes: the extents of an array's dimensions, at least two of them,
// with trailing extents of 1 beyond the second dropped, so that (3, 1, 1, 1, 1)
// and (3, 1) are one and the same size.
//
//   unsigned long dims[] = {2, 3, 1, 1, 1};
//   lang::core::ArraySize s(dims, 5);                   // 2x3: s.size() == 2
//   assert(s.numElements() == 6 && s(7) == 1);
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>

#include <dorn/numeric.hpp>

namespace lang::core {

class ArraySize {
 public:
  // 1x1.
  ArraySize() noexcept;
  // A list shorter than two is padded with 1; the empty list gives 1x1.
  // Throws std::length_error when the number of elements does not fit in 64
  // bits (the non-zero extents are multiplied, so that every partial product
  // of the extents fits as well).
  ArraySize(unsigned long const* dims, std::size_t count);
  ArraySize(std::initializer_list<unsigned long> dims);

  // Copies never allocate: a long extent list is shared, it never changes.
  ArraySize(ArraySize const& o) noexcept;
  ArraySize(ArraySize&& o) noexcept;
  ArraySize& operator=(ArraySize o) noexcept;
  ~ArraySize() = default;
  friend void swap(ArraySize& a, ArraySize& b) noexcept;

  // Number of dimensions, at least 2.
  std::size_t size() const noexcept { return n_; }
  // Extent i; 1 at or beyond size().
  unsigned long operator()(std::size_t i) const noexcept { return i < n_ ? dims()[i] : 1; }
  unsigned long const* begin() const noexcept { return dims(); }
  unsigned long const* end() const noexcept { return dims() + n_; }
  unsigned long numElements() const noexcept { return elements_; }

  // s when it holds as many elements as this size; std::invalid_argument otherwise.
  ArraySize reshape(ArraySize const& s) const;
  // Throws std::out_of_range unless i < numElements().
  void check(unsigned long i) const;

 private:
  static constexpr std::size_t kInline = 4;
  unsigned long const* dims() const noexcept { return n_ <= kInline ? small_ : large_.get(); }

  std::size_t n_;
  unsigned long elements_;
  unsigned long small_[kInline];
  std::shared_ptr<unsigned long const[]> large_;  // only when n_ > kInline
};

bool operator==(ArraySize const& a, ArraySize const& b) noexcept;
// 0 equal, 1 less, 2 greater: the number of dimensions first, then the extents in order.
std::uint8_t compare(ArraySize const& a, ArraySize const& b) noexcept;
std::uint64_t hash_value(ArraySize const& s) noexcept;
// The extents separated by ", ": "2, 3".
std::ostream& operator<<(std::ostream& os, ArraySize const& s);

// The number of positions that subscript k of n spans over an array of this
// size: extent k, and for the last subscript (k = n - 1) the product of extent
// k and all later extents. Throws std::out_of_range for k >= n.
unsigned long length(ArraySize const& size, unsigned long k, dorn::Positive<unsigned long> n);

}  // namespace lang::core
