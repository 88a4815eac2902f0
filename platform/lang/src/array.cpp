/*
 * Builds the run-time side of arrays: the type value made of an element code and a size, the heap
 * blocks that hold elements behind a header, and the hashing, equality, ordering and printing of
 * Array<T>. A block is one allocation with the header first, and it must go back through
 * free_block. The Array operations check or mix in the size before they touch elements, then read
 * them in storage order.
 */
#include <lang/core/array.hpp>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "text.hpp"

namespace lang::core {

namespace {

std::string user_text(type::Id base, ArraySize const& s) {
  std::string out;
  detail::append_extents(out, s, "x");
  out += ' ';
  out += type::to_user_name(base).view();
  return out;
}

// Matrices up to this many elements print in full; larger ones as a summary.
constexpr unsigned long kMaxPrinted = 100;

}  // namespace

ArrayType::ArrayType(type::Id base, ArraySize size) : base_(base), size_(std::move(size)) {
  // Throwing here means no object comes into being with a bad code; NONE (-1), for instance, is
  // refused.
  if (!type::is_valid(base)) type::throw_invalid(base);
}

bool operator==(ArrayType const& a, ArrayType const& b) noexcept {
  return a.base() == b.base() && a.size() == b.size();
}

std::uint8_t compare(ArrayType const& a, ArrayType const& b) noexcept {
  // The element code decides first, and sizes are compared only when the codes tie.
  if (std::uint8_t r = detail::order(static_cast<int>(a.base()), static_cast<int>(b.base())))
    return r;
  return compare(a.size(), b.size());
}

std::uint64_t hash_value(ArrayType const& t) noexcept {
  return detail::mix(detail::mix(0, static_cast<std::uint64_t>(t.base())), hash_value(t.size()));
}

std::u16string to_user_string(ArrayType const& t) {
  return detail::widen(user_text(t.base(), t.size()));
}

namespace detail {

// The header is constructed at the very start of malloc or calloc memory, so it must not need
// stricter alignment than ordinary allocations give.
static_assert(alignof(ArrayBlock) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

ArrayBlock* allocate_block_uninitialized(unsigned long n, std::size_t elementSize) {
  // Dividing keeps the test itself from overflowing. With 8-byte elements and a 64-bit size_t, n =
  // 2^61 would make the product below wrap to 0 and yield a block with room for the header alone.
  if (n > (std::numeric_limits<std::size_t>::max() - sizeof(ArrayBlock)) / elementSize)
    throw std::bad_array_new_length();
  // malloc rather than operator new: a refused request is std::bad_alloc in
  // every build. AddressSanitizer aborts on a failing operator new even when
  // its allocator may return null; a failing malloc it lets through.
  void* p = std::malloc(sizeof(ArrayBlock) + n * elementSize);
  if (!p) throw std::bad_alloc();
  return ::new (p) ArrayBlock{1};
}

ArrayBlock* allocate_block(unsigned long n, std::size_t elementSize) {
  if (n > (std::numeric_limits<std::size_t>::max() - sizeof(ArrayBlock)) / elementSize)
    throw std::bad_array_new_length();
  // calloc: large blocks come as fresh zero pages, not written twice.
  void* p = std::calloc(1, sizeof(ArrayBlock) + n * elementSize);
  if (!p) throw std::bad_alloc();
  return ::new (p) ArrayBlock{1};
}

// Every element is overwritten at once, so the block is not zeroed first.
ArrayBlock* clone_block(ArrayBlock const* b, unsigned long n, std::size_t elementSize) {
  // The copy gets its own header starting at 1, whatever b's holds; n must not exceed the element
  // count b was allocated for.
  ArrayBlock* c = allocate_block_uninitialized(n, elementSize);
  std::memcpy(block_data(c), block_data(const_cast<ArrayBlock*>(b)), n * elementSize);
  return c;
}

void free_block(ArrayBlock* b) noexcept {
  // Placement new built the header in malloc or calloc memory, so it is destroyed by hand and
  // released with free, not delete.
  b->~ArrayBlock();
  std::free(b);
}

void throw_element_count(unsigned long expected, std::size_t actual) {
  throw std::invalid_argument("lang::core::Array: " + std::to_string(actual) +
                              " elements given for a size of " + std::to_string(expected));
}

}  // namespace detail

template <class T>
std::uint64_t Array<T>::hash() const noexcept {
  std::uint64_t h = hash_value(size_);
  for (T const& e : *this) h = detail::mix(h, detail::word(e));
  return h;
}

template <class T>
bool Array<T>::equal_(Array const& o) const noexcept {
  if (!(size_ == o.size_)) return false;
  // Arrays on one block need no element reads. The size test above also guarantees that both sides
  // have n elements for the loop.
  if (block_ == o.block_) return true;
  T const* a = begin();
  T const* b = o.begin();
  for (unsigned long i = 0, n = size_.numElements(); i < n; ++i)
    if (!detail::equal(a[i], b[i])) return false;
  return true;
}

template <class T>
std::uint8_t Array<T>::compare_(Array const& o) const noexcept {
  if (std::uint8_t r = compare(size_, o.size_)) return r;
  if (block_ == o.block_) return 0;
  T const* a = begin();
  T const* b = o.begin();
  for (unsigned long i = 0, n = size_.numElements(); i < n; ++i)
    if (std::uint8_t r = detail::order(a[i], b[i])) return r;
  return 0;
}

template <class T>
std::ostream& Array<T>::out(std::ostream& os) const {
  std::string s;
  unsigned long const n = size_.numElements();
  // A 1x1 array prints as a bare element. Empty arrays, those with more than 100 elements and
  // those without exactly two dimensions get the summary, such as <20x10 double>.
  if (size_.size() == 2 && n == 1) {
    detail::append_text(s, *begin());
  } else if (size_.size() == 2 && n != 0 && n <= kMaxPrinted) {
    unsigned long const rows = size_(0), cols = size_(1);
    T const* e = begin();
    s += '[';
    for (unsigned long r = 0; r < rows; ++r) {
      if (r) s += "; ";
      for (unsigned long c = 0; c < cols; ++c) {
        if (c) s += ' ';
        // Storage is column-major while text runs by rows: a 2x3 matrix storing 0 to 5 prints as
        // [0 2 4; 1 3 5].
        detail::append_text(s, e[r + c * rows]);
      }
    }
    s += ']';
  } else {
    s += '<';
    s += user_text(type::id_of_v<T>, size_);
    s += '>';
  }
  return detail::write_text(os, s);
}

template <class T>
std::u16string Array<T>::toUserString() const {
  std::ostringstream os;
  out(os);
  return detail::widen(os.str());
}

// The member templates are defined in this source file, so other element types would find no
// definition at link time.
template class Array<bool>;
template class Array<int>;
template class Array<unsigned long>;
template class Array<double>;

}  // namespace lang::core
