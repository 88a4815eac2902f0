// Arrays of the four element types, stored column-major (the first dimension
// runs fastest), and array types (element type and size). Copies share one
// reference-counted block; the non-const accessors detach first, so writing
// through them never changes another array.
//
//   lang::core::Array<double> a(lang::core::ArraySize{2, 3});   // six zeros
//   lang::core::Array<double> b = a;  b.x()[0] = 1.5;           // b detaches, a stays 0
//   assert(!a.equal_(b) && a.compare_(b) == 1);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <utility>

#include <lang/core/array_size.hpp>
#include <lang/core/type.hpp>

namespace lang::core {

class ArrayType {
 public:
  // Throws std::out_of_range for an element type outside the four codes.
  ArrayType(type::Id base, ArraySize size);
  type::Id base() const noexcept { return base_; }
  ArraySize const& size() const noexcept { return size_; }

 private:
  type::Id base_;
  ArraySize size_;
};

bool operator==(ArrayType const& a, ArrayType const& b) noexcept;
// 0 equal, 1 less, 2 greater: the element type first, then the size.
std::uint8_t compare(ArrayType const& a, ArrayType const& b) noexcept;
std::uint64_t hash_value(ArrayType const& t) noexcept;
// Short user text: u"2x3 double", u"1x1 int32".
std::u16string to_user_string(ArrayType const& t);

namespace detail {
// Header of an element block; the elements follow it. The count starts at 1.
struct alignas(16) ArrayBlock {
  std::atomic<long> count;
};
inline void* block_data(ArrayBlock* b) noexcept { return b + 1; }
// A block of n > 0 zero bytes-filled elements; std::bad_array_new_length when
// n * elementSize does not fit in memory arithmetic.
ArrayBlock* allocate_block(unsigned long n, std::size_t elementSize);
// A private block holding a copy of the n elements of b.
ArrayBlock* clone_block(ArrayBlock const* b, unsigned long n, std::size_t elementSize);
void free_block(ArrayBlock* b) noexcept;
inline void retain(ArrayBlock* b) noexcept {
  if (b) b->count.fetch_add(1, std::memory_order_relaxed);
}
inline void release(ArrayBlock* b) noexcept {
  if (b && b->count.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block(b);
}
[[noreturn]] void throw_element_count(unsigned long expected, std::size_t actual);
}  // namespace detail

// A pointer taken from a non-const accessor writes only this array as long as
// the array is not copied; copy it after writing, not before.
template <class T>
class Array {
  static_assert(type::Element<T>, "element type must be bool, int, unsigned long or double");

 public:
  using value_type = T;

  // 0x0, no storage.
  Array() noexcept : block_(nullptr), size_(ArraySize{0, 0}) {}
  // Zero-filled (false, 0, 0.0). An array without elements allocates nothing.
  explicit Array(ArraySize size)
      : block_(size.numElements() ? detail::allocate_block(size.numElements(), sizeof(T))
                                  : nullptr),
        size_(std::move(size)) {}
  // The elements in linear order; std::invalid_argument unless there are
  // exactly size.numElements() of them.
  Array(ArraySize size, std::initializer_list<T> elements);

  Array(Array const& o) noexcept : block_(o.block_), size_(o.size_) { detail::retain(block_); }
  Array(Array&& o) noexcept
      : block_(std::exchange(o.block_, nullptr)), size_(std::exchange(o.size_, ArraySize{0, 0})) {}
  Array& operator=(Array o) noexcept {
    swap(*this, o);
    return *this;
  }
  ~Array() { detail::release(block_); }
  friend void swap(Array& a, Array& b) noexcept {
    std::swap(a.block_, b.block_);
    swap(a.size_, b.size_);
  }

  ArraySize const& size() const noexcept { return size_; }

  T const* begin() const noexcept { return data(); }
  T const* end() const noexcept { return data() + size_.numElements(); }
  T const* x() const noexcept { return data(); }
  // Writable storage: the array first gets a private block if it shares one.
  T* begin() { return detach(); }
  T* end() { return detach() + size_.numElements(); }
  T* x() { return detach(); }

  // Equal arrays hash alike; two NaNs are equal and -0.0 equals +0.0.
  std::uint64_t hash() const noexcept;
  bool equal_(Array const& o) const noexcept;
  // 0 equal, 1 less, 2 greater: sizes first, then the elements in linear
  // order. A total order that agrees with equal_: -0.0 and +0.0 are equal, and
  // NaN orders after every number and equals NaN.
  std::uint8_t compare_(Array const& o) const noexcept;

  // Short readable texts: a scalar as its element ("2.5", "true"), a small
  // matrix by rows ("[1 2 3; 4 5 6]"), anything else as "<2x3x4 double>".
  std::ostream& out(std::ostream& os) const;
  std::u16string toUserString() const;

 private:
  T* data() const noexcept {
    return block_ ? static_cast<T*>(detail::block_data(block_)) : nullptr;
  }
  T* detach() {
    if (block_ && block_->count.load(std::memory_order_acquire) != 1) {
      detail::ArrayBlock* fresh = detail::clone_block(block_, size_.numElements(), sizeof(T));
      detail::release(std::exchange(block_, fresh));
    }
    return data();
  }

  detail::ArrayBlock* block_;
  ArraySize size_;
};

template <class T>
Array<T>::Array(ArraySize size, std::initializer_list<T> elements) : Array(std::move(size)) {
  if (elements.size() != size_.numElements())
    detail::throw_element_count(size_.numElements(), elements.size());
  T* out = data();
  for (T const& e : elements) *out++ = e;
}

extern template class Array<bool>;
extern template class Array<int>;
extern template class Array<unsigned long>;
extern template class Array<double>;

}  // namespace lang::core
