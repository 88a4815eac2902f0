/// dorn::SharedVector<T>: the copy-on-write vector that holds every list of the
/// trees. A value is one pointer: null is the empty vector, otherwise it points
/// to a heap block made of three 64-bit header words (reference count, capacity,
/// size) followed by `capacity` element slots. Copies share the block; a change
/// writes in place only when the block is held by this vector alone and has room,
/// otherwise it builds a new block of copies, so a copy never sees a change.
/// Blocks are malloc'd with a power-of-two byte size; the lists of parsed
/// trees come from the reader's own storage instead, with room for their
/// elements only, and a change that needs more room moves to a malloc'd
/// block. A block that the library keeps for the life of the process has a
/// count that copies and releases leave alone (its use_count() is far above
/// any real number of holders). Every change gives the strong guarantee: if an
/// allocation or an element's copy throws, the vector keeps its old content.
/// Element access is read-only: a shared block is never
/// written through a reference handed out.
///
/// @code
///   dorn::SharedVector<int> a{1, 2, 3};
///   dorn::SharedVector<int> b = a;   // shares a's block
///   b.push_back(4);                  // b gets its own block; a still holds 1, 2, 3
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace dorn::detail {
// The block header. The count is 1 when the block is made; the holder that
// brings it to 0 destroys the elements and frees the block.
struct SharedVectorHeader {
  std::atomic<std::int64_t> count;
  std::uint64_t capacity;
  std::uint64_t size;
};
static_assert(sizeof(SharedVectorHeader) == 24);
// A block or record whose count is this high is kept for the life of the
// process (the library's shared lists of plain names): copies and releases
// leave its count alone, so threads that share it only read it.
inline constexpr std::int64_t kKeptCount = std::int64_t{1} << 62;
// Whether the holder letting go of a block or record held its last
// reference: then it owns the storage. A count of 1 is this holder's alone,
// as no other can then appear, so the object goes without an atomic write to
// its count, which would wait for every store before it; a kept object's
// count is left alone.
inline bool last_holder(std::atomic<std::int64_t>& count) noexcept {
  std::int64_t const c = count.load(std::memory_order_acquire);
  return c == 1 || (c < kKeptCount && count.fetch_sub(1) == 1);
}
}  // namespace dorn::detail

namespace data2::core::detail {
// One destruction in progress: the dead blocks and records it has still to
// free, queued in their own storage.
struct Reaping;
// The address range of the reader's node storage, reserved at its first use
// and empty until then.
struct NodeRange {
  std::atomic<std::uintptr_t> base;
  std::atomic<std::uintptr_t> span;
};
DATA2_CORE_API extern NodeRange g_node_range;
// A block or record of the reader's storage gains a holder: unless it is the
// object a tree's root holds, whose count decides when the tree goes, the
// parsed tree it belongs to can then no longer go back at once, and will come
// down by a walk.
DATA2_CORE_API void node_shared(void const* p) noexcept;
// A block or record that gained a holder, wherever its storage lies.
inline void node_retained(void const* p) noexcept {
  if (reinterpret_cast<std::uintptr_t>(p) - g_node_range.base.load(std::memory_order_relaxed) <
      g_node_range.span.load(std::memory_order_relaxed))
    node_shared(p);
}
// Destroys a dead block of tree nodes without recursing: the block's elements
// hand the blocks and records that die with them to the queue instead of
// destroying them inside their own destructors, and the queue is worked off
// in a loop, so that a tree of any depth comes down on a small stack.
DATA2_CORE_API void reap_block(dorn::detail::SharedVectorHeader* h,
                               void (*teardown)(dorn::detail::SharedVectorHeader*,
                                                Reaping&) noexcept) noexcept;
// The teardown of a block of T, for the node types of the library's
// families; defined and instantiated with them.
template <class T>
struct DATA2_CORE_API ListOps {
  static void teardown(dorn::detail::SharedVectorHeader* h, Reaping& q) noexcept;
};
// The library's write access to the elements of a block that a vector holds alone.
struct ListAccess;
}  // namespace data2::core::detail

namespace dorn {

/// The copy-on-write vector of the trees' lists: one pointer to a shared,
/// reference-counted block, null for the empty vector (see the file's
/// description). A vector must not be changed while another thread uses that
/// same vector object; copies of it may be read and changed anywhere.
template <class T>
class SharedVector {
 public:
  /// The element type.
  using value_type = T;
  /// Counts and positions.
  using size_type = std::size_t;
  /// Differences of positions.
  using difference_type = std::ptrdiff_t;
  /// A reference to an element.
  using const_reference = T const&;
  /// Read-only as well: a block may be shared.
  using reference = T const&;
  /// A pointer into the block.
  using const_iterator = T const*;
  /// Read-only as well: a block may be shared.
  using iterator = T const*;

  /// The empty (null) vector.
  SharedVector() noexcept = default;
  /// n default elements.
  explicit SharedVector(size_type n) : p_(build(n, [](T* slot, size_type) { ::new (slot) T(); })) {}
  /// n copies of value.
  SharedVector(size_type n, T const& value)
      : p_(build(n, [&](T* slot, size_type) { ::new (slot) T(value); })) {}
  /// The list's elements in order; an empty list gives the null vector.
  SharedVector(std::initializer_list<T> list)
      : p_(build(list.size(), [&](T* slot, size_type i) { ::new (slot) T(list.begin()[i]); })) {}
  /// The elements of [first, last) in order; an empty range gives the null vector.
  template <std::forward_iterator It>
  SharedVector(It first, It last)
      : p_(build(static_cast<size_type>(std::distance(first, last)),
                 [&first](T* slot, size_type) { ::new (slot) T(*first++); })) {}
  /// Shares the other vector's block.
  SharedVector(SharedVector const& other) noexcept : p_(other.p_) { retain(p_); }
  /// Takes the other vector's block; the other one becomes null.
  SharedVector(SharedVector&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  /// Releases the block; the last holder destroys the elements, last first.
  ~SharedVector() { release(p_); }

  /// Shares the other vector's block. The new block is retained before the
  /// old one is released, so assigning a vector to itself, or from inside one
  /// of its own elements, is harmless.
  SharedVector& operator=(SharedVector const& other) noexcept {
    Header* old = p_;
    p_ = other.p_;
    retain(p_);
    release(old);
    return *this;
  }
  /// Takes the other vector's block; the other one becomes null.
  SharedVector& operator=(SharedVector&& other) noexcept {
    if (this != &other) {
      Header* old = p_;
      p_ = std::exchange(other.p_, nullptr);
      release(old);
    }
    return *this;
  }

  // Reading. A null vector reads as the static empty block of its element
  // type, so begin() == end() there too, and two vectors hold the same block
  // exactly when their begin() pointers are equal.

  /// Element i; not checked: i must be below size().
  T const& operator[](size_type i) const noexcept { return begin()[i]; }
  /// The first element; the vector must not be empty.
  T const& front() const noexcept { return begin()[0]; }
  /// The last element; the vector must not be empty.
  T const& back() const noexcept { return begin()[size() - 1]; }
  /// The first element's address; two vectors hold the same block exactly
  /// when these agree (a null vector reads as a static empty block).
  T const* begin() const noexcept { return elements(header()); }
  /// One past the last element.
  T const* end() const noexcept { return begin() + size(); }
  /// No elements (a null vector, or a block without elements).
  bool empty() const noexcept { return size() == 0; }
  /// The number of elements.
  size_type size() const noexcept { return header()->size; }
  /// The elements the block holds room for; 0 for the null vector.
  size_type capacity() const noexcept { return header()->capacity; }

  /// Holders of the block; 0 for the null vector.
  long use_count() const noexcept {
    return p_ ? static_cast<long>(p_->count.load(std::memory_order_acquire)) : 0;
  }

  /// Exchanges the two blocks.
  void swap(SharedVector& other) noexcept { std::swap(p_, other.p_); }
  /// Exchanges the two blocks.
  friend void swap(SharedVector& a, SharedVector& b) noexcept { a.swap(b); }

  // Changing. Positions are pointers into this vector ([begin(), end()]); the
  // pointers returned are inside the block held afterwards. A block that
  // another vector shares is never written: the change goes to a new block.

  /// Appends a copy of value.
  void push_back(T const& value) { append(value); }
  /// Appends value, moved in.
  void push_back(T&& value) { append(std::move(value)); }

  /// Inserts a copy of value before pos; returns a pointer to it.
  T const* insert(T const* pos, T const& value) {
    return replace(index(pos), index(pos), 1, [&](T* slot, size_type) { ::new (slot) T(value); });
  }
  /// Inserts value, moved in, before pos; returns a pointer to it.
  T const* insert(T const* pos, T&& value) {
    return replace(index(pos), index(pos), 1,
                   [&](T* slot, size_type) { ::new (slot) T(std::move(value)); });
  }
  /// Inserts n copies of value before pos; returns a pointer to the first.
  T const* insert(T const* pos, size_type n, T const& value) {
    return replace(index(pos), index(pos), n, [&](T* slot, size_type) { ::new (slot) T(value); });
  }

  /// Removes the last element; does nothing on an empty vector.
  void pop_back() {
    if (!empty()) replace(size() - 1, size(), 0, no_elements);
  }
  /// Removes the element at pos; returns a pointer to the one that followed it.
  T const* erase(T const* pos) { return erase(pos, pos + 1); }
  /// Removes [first, last); returns a pointer to the element that followed the
  /// range. A shared vector left without elements becomes null.
  T const* erase(T const* first, T const* last) {
    return replace(index(first), index(last), 0, no_elements);
  }
  /// Removes every element.
  void clear() { replace(0, size(), 0, no_elements); }

  /// n elements: the tail erased, or default elements appended.
  void resize(size_type n) {
    if (n < size())
      replace(n, size(), 0, no_elements);
    else
      replace(size(), size(), n - size(), [](T* slot, size_type) { ::new (slot) T(); });
  }
  /// n elements: the tail erased, or copies of value appended.
  void resize(size_type n, T const& value) {
    if (n < size())
      replace(n, size(), 0, no_elements);
    else
      replace(size(), size(), n - size(), [&](T* slot, size_type) { ::new (slot) T(value); });
  }
  /// n copies of value in place of the whole content.
  void assign(size_type n, T const& value) {
    replace(0, size(), n, [&](T* slot, size_type) { ::new (slot) T(value); });
  }

  /// Appends b's elements in order. An empty left side simply shares b's block;
  /// an empty right side leaves the left one untouched.
  friend SharedVector& operator+=(SharedVector& a, SharedVector const& b) {
    if (b.empty()) return a;
    if (a.empty()) return a = b;
    T const* src = b.begin();  // stays valid: a's old block lives until the end
    a.replace(a.size(), a.size(), b.size(),
              [src](T* slot, size_type i) { ::new (slot) T(src[i]); });
    return a;
  }
  /// As above; b ends empty. Its elements are moved out when it held them alone.
  friend SharedVector& operator+=(SharedVector& a, SharedVector&& b) {
    if (&a == &b) return a += static_cast<SharedVector const&>(b);
    if (b.empty()) return a;
    if (a.empty()) return a = std::move(b);
    if constexpr (std::is_nothrow_move_constructible_v<T>) {
      if (b.p_->count.load(std::memory_order_acquire) == 1) {
        T* src = elements(b.p_);
        a.replace(a.size(), a.size(), b.size(),
                  [src](T* slot, size_type i) { ::new (slot) T(std::move(src[i])); });
        b = SharedVector();
        return a;
      }
    }
    a += static_cast<SharedVector const&>(b);
    b = SharedVector();
    return a;
  }

 private:
  friend struct data2::core::detail::ListAccess;
  using Header = detail::SharedVectorHeader;
  static constexpr std::uint64_t kHeaderBytes = sizeof(Header);

  Header* p_ = nullptr;

  // Serves the reads of null vectors and is never written.
  static Header const* empty_header() noexcept {
    static constinit Header const empty{1, 0, 0};
    return &empty;
  }
  Header const* header() const noexcept { return p_ ? p_ : empty_header(); }
  static T* elements(Header const* h) noexcept {
    return reinterpret_cast<T*>(const_cast<Header*>(h) + 1);
  }
  size_type index(T const* pos) const noexcept { return static_cast<size_type>(pos - begin()); }
  static constexpr auto no_elements = [](T*, size_type) {};

  static void retain(Header* h) noexcept {
    if (h && h->count.load(std::memory_order_relaxed) < detail::kKeptCount) {
      h->count.fetch_add(1);
      // Only blocks of tree nodes come from the reader's storage.
      if constexpr (requires { typename T::deferred_destruction; })
        data2::core::detail::node_retained(h);
    }
  }
  static void release(Header* h) noexcept {
    if (h && detail::last_holder(h->count)) {
      // Elements that are tree nodes may hold the last references to further
      // blocks: those are queued by reap_block instead of destroyed inside.
      if constexpr (requires { typename T::deferred_destruction; })
        data2::core::detail::reap_block(h, &data2::core::detail::ListOps<T>::teardown);
      else
        destroy(h);
    }
  }
  // Destroys the elements from the last to the first and frees the block.
  // Out of line: the cold path, and one the compiler need not follow into free().
  [[gnu::noinline]] static void destroy(Header* h) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      T* e = elements(h);
      for (std::uint64_t i = h->size; i > 0; --i) e[i - 1].~T();
    }
    std::free(h);
  }

  // A block for n elements, of block_bytes(n).
  static Header* allocate(size_type n) {
    std::size_t const bytes = block_bytes(n);
    void* raw = std::malloc(bytes);
    if (!raw) throw std::bad_alloc();
    return ::new (raw) Header{1, capacity_of(bytes), 0};
  }
  // The smallest power of two of bytes that holds the header and n slots;
  // std::bad_alloc when that does not fit in a size.
  static std::size_t block_bytes(size_type n) {
    static_assert(alignof(T) <= alignof(Header), "element slots follow a 24-byte header");
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (n > (max - kHeaderBytes) / sizeof(T)) throw std::bad_alloc();
    std::uint64_t bytes = kHeaderBytes + static_cast<std::uint64_t>(n) * sizeof(T);
    if (bytes > (std::uint64_t{1} << 63)) throw std::bad_alloc();
    bytes = std::bit_ceil(bytes);
    if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    return static_cast<std::size_t>(bytes);
  }
  // Every whole slot that fits behind the header.
  static std::uint64_t capacity_of(std::size_t bytes) noexcept {
    return (bytes - kHeaderBytes) / sizeof(T);
  }

  // Constructs n elements at the end of the block h (which has room for them)
  // with make(slot, i); on a throw, destroys those already made and rethrows.
  template <class Make>
  static void construct_back(Header* h, size_type n, Make& make) {
    T* e = elements(h) + h->size;
    size_type done = 0;
    try {
      for (; done < n; ++done) make(e + done, done);
    } catch (...) {
      for (; done > 0; --done) e[done - 1].~T();
      throw;
    }
    h->size += n;
  }
  // Copies n elements to the end of the block h (which has room for them).
  static void copy_back(Header* h, T const* src, size_type n) {
    if constexpr (std::is_trivially_copy_constructible_v<T>) {
      if (n != 0) std::memcpy(static_cast<void*>(elements(h) + h->size), src, n * sizeof(T));
      h->size += n;
    } else {
      auto copy = [src](T* slot, size_type i) { ::new (slot) T(src[i]); };
      construct_back(h, n, copy);
    }
  }

  // A new block of n elements made by make(slot, i); null for n = 0.
  template <class Make>
  static Header* build(size_type n, Make make) {
    if (n == 0) return nullptr;
    Header* h = allocate(n);
    try {
      construct_back(h, n, make);
    } catch (...) {
      destroy(h);
      throw;
    }
    return h;
  }

  // The one changing operation: replaces the elements [f, l) by k new ones made
  // by make(slot, i), and returns a pointer to position f afterwards. The new
  // elements are made at the end of the block before anything else changes and
  // are then rotated into place, so make() may read an element of this vector.
  template <class Make>
  T const* replace(size_type f, size_type l, size_type k, Make make) {
    size_type const n = size();
    if (k == 0 && f == l) return begin() + f;
    if (k > std::numeric_limits<size_type>::max() - n) throw std::bad_alloc();
    if (p_ && p_->count.load(std::memory_order_acquire) == 1 && p_->capacity - n >= k) {
      construct_back(p_, k, make);
      T* e = elements(p_);
      std::rotate(e + f, e + n, e + n + k);
      if (l > f) {
        std::rotate(e + f + k, e + l + k, e + n + k);
        for (size_type i = n + k; i > n + k - (l - f); --i) e[i - 1].~T();
        p_->size -= l - f;
      }
      return e + f;
    }
    size_type const kept = n - (l - f);
    if (kept + k == 0) {
      release(std::exchange(p_, nullptr));
      return begin();
    }
    Header* h = allocate(kept + k);
    try {
      T const* old = begin();
      copy_back(h, old, f);
      copy_back(h, old + l, n - l);
      construct_back(h, k, make);
    } catch (...) {
      destroy(h);
      throw;
    }
    T* e = elements(h);
    std::rotate(e + f, e + kept, e + kept + k);
    release(std::exchange(p_, h));
    return e + f;
  }

  // The fast path of push_back. The size is read once: the element store could
  // otherwise force a reload.
  template <class V>
  void append(V&& value) {
    Header* h = p_;
    if (h) {
      std::uint64_t const n = h->size;
      if (n < h->capacity && h->count.load(std::memory_order_acquire) == 1) {
        ::new (static_cast<void*>(elements(h) + n)) T(std::forward<V>(value));
        h->size = n + 1;
        return;
      }
    }
    if constexpr (passes_in_registers)
      append_copy(value);
    else
      append_slow(std::forward<V>(value));
  }
  // An element that moves as bytes and fits in two registers goes to the slow
  // path by value: were its address passed, the caller's element would have to
  // sit in memory, and each push in a loop would store and reload it.
  static constexpr bool passes_in_registers =
      std::is_trivially_copyable_v<T> && sizeof(T) <= 2 * sizeof(void*);
  [[gnu::noinline]] void append_copy(T value) { append_slow(std::move(value)); }

  template <class V>
  void append_slow(V&& value) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      // A full private block of elements that move as bytes grows with
      // realloc: the heap can often extend it where it stands or remap its
      // pages, where a new block would copy every element and fault in fresh
      // pages. On failure the old block is left as it was.
      if (p_ && p_->count.load(std::memory_order_acquire) == 1) {
        T copy(std::forward<V>(value));  // value may sit in the block that realloc frees
        std::uint64_t const n = p_->size;
        std::size_t const bytes = block_bytes(n + 1);
        void* raw = regrow(p_, bytes);
        if (!raw) throw std::bad_alloc();
        Header* h = ::new (raw) Header{1, capacity_of(bytes), n + 1};
        ::new (static_cast<void*>(elements(h) + n)) T(std::move(copy));
        p_ = h;
        return;
      }
    }
    size_type const n = size();
    replace(n, n, 1, [&](T* slot, size_type) { ::new (slot) T(std::forward<V>(value)); });
  }
  // realloc out of line: the compiler cannot tell that a block another vector
  // also holds never gets here, and would take that holder's later reads for
  // uses after free.
  [[gnu::noinline]] static void* regrow(Header* h, std::size_t bytes) noexcept {
    return std::realloc(h, bytes);
  }
};

}  // namespace dorn
