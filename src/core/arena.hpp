// Storage for the nodes the reader makes. A parse makes many small blocks and
// records that mostly die together, soon after: each thread carves them one
// after another from a chunk of its own, and a chunk is reused once all it
// holds is dead. Chunks lie in one address range reserved at first use, so a
// free tells them from the heap's storage by address alone. The objects keep
// their layout and their reference counts; only where their bytes come from
// changes.
//
// A parse's objects are one stretch of its chunk, each behind a word with its
// size, its state and where its stretch starts. A further holder of one of
// them (but of the top, the object the tree's root holds, whose count decides
// when the tree goes), a change in place or a death marks the stretch's first
// word. When the last holder lets the top go and the stretch is unmarked,
// nothing outside holds a part of the tree (only the tree reaches an object
// that gained no holder), so the stretch is dead as a whole and neither a
// walk of the tree nor a pass over the stretch is needed. That needs every
// reference a tree holds to be counted, and to point into its stretch or to
// storage that is never freed: what else a tree's objects hold is marked at
// the parse, which then keeps the walk. A stretch that goes on its own thread
// while it is the last that thread carved is taken back by the carving, so
// that a parse and release in turn reuse the same storage, still in the
// cache, and count nothing on the chunk.
#pragma once

#include <data2/core/shared_vector.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define D2_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define D2_ARENA_ASAN 1
#endif
#endif
#if D2_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace data2::core::detail::arena {

inline constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

struct Carving;

// A chunk's head: how many of its objects live. While a thread carves from
// the chunk the count carries a large bias, so frees elsewhere cannot bring it
// to 0 before the thread hands the chunk over with the count of what it made.
struct alignas(64) Chunk {
  std::atomic<std::int64_t> live;
  Chunk* next_free;
  // The thread pointer of the thread that carves from it, null when none
  // does; read by every thread, so that a free can tell its own chunk without
  // a look-up of thread storage. Only that thread reads its carving.
  std::atomic<void*> carver_thread;
  Carving* carver;
};

// The word before each object: in the low 32 bits its size with the word, in
// bytes (a multiple of 8), whose low three bits hold the state; in bits 32-47
// the start of the stretch of the parse that made it, as an offset in its
// chunk (0, the chunk's head, when no parse did); for a tree's top, in bits
// 48-63 the number of objects in its stretch. A stretch's first word also
// carries the stretch's mark, kChanged: a part of its tree gained a holder,
// was changed in place or died.
inline constexpr std::uint64_t kDead = 1;     // freed
inline constexpr std::uint64_t kChanged = 2;  // written in place after its parse, or marked
inline constexpr std::uint64_t kTop = 4;      // the top of a tree that may go at once
inline constexpr std::uint64_t kStateBits = 7;
static_assert(kChunkBytes <= std::size_t{1} << 16, "offsets and counts fit 16 bits");

// Whether p lies in a chunk. An object reaches a free or a copy only through
// a handle that was passed on after it was made, so the range set before it
// was made is seen here.
inline bool owns(void const* p) noexcept {
  return reinterpret_cast<std::uintptr_t>(p) - g_node_range.base.load(std::memory_order_relaxed) <
         g_node_range.span.load(std::memory_order_relaxed);
}
inline Chunk* chunk_of(void const* p) noexcept {
  return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(kChunkBytes - 1));
}
inline std::uint64_t& word_of(void const* p) noexcept {
  return *(reinterpret_cast<std::uint64_t*>(const_cast<void*>(p)) - 1);
}
// A word as threads other than the object's holders may see it: the first
// word of a stretch is marked by whoever shares a part of its tree.
inline std::atomic_ref<std::uint64_t> shared_word(std::uint64_t& w) noexcept {
  return std::atomic_ref<std::uint64_t>(w);
}
// The first word of the stretch of the object at p, whose word is w; null for
// an object made outside a parse.
inline std::uint64_t* first_word(void const* p, std::uint64_t w) noexcept {
  std::uint64_t const at = w >> 32 & 0xffff;
  if (at == 0) return nullptr;
  return reinterpret_cast<std::uint64_t*>(reinterpret_cast<char*>(chunk_of(p)) + at);
}
// Sets `bits` in the word of the object at p and marks its stretch. An
// object's own word is written only by its holder, alone then; the first
// word of a stretch by whoever shares a part of its tree, at any time on any
// thread, so it is set atomically, and read first, as once marked it stays.
// Returns the object's word as it was.
inline std::uint64_t mark(void const* p, std::uint64_t bits) noexcept {
  std::uint64_t& w = word_of(p);
  std::uint64_t const v = shared_word(w).load(std::memory_order_relaxed);
  std::uint64_t* const first = first_word(p, v);
  if (first != &w && (v & bits) != bits) shared_word(w).store(v | bits, std::memory_order_relaxed);
  if (!first) return v;
  std::uint64_t const set = kChanged | (first == &w ? bits : 0);
  if ((shared_word(*first).load(std::memory_order_relaxed) & set) != set)
    shared_word(*first).fetch_or(set, std::memory_order_relaxed);
  return v;
}

// Under AddressSanitizer dead storage is poisoned, so that a use after free
// is caught here as it is on the heap.
inline void poison([[maybe_unused]] void const* from, [[maybe_unused]] void const* to) noexcept {
#if D2_ARENA_ASAN
  ASAN_POISON_MEMORY_REGION(from, static_cast<char const*>(to) - static_cast<char const*>(from));
#endif
}
// Marks the object at p dead and poisons it, but for its word.
inline void bury(void* p) noexcept {
  std::uint64_t const size = mark(p, kDead) & 0xffffffffu & ~kStateBits;
  poison(p, reinterpret_cast<char const*>(p) - sizeof(std::uint64_t) + size);
}

// A thread's carving: its chunk and the parse under way. The hot state is
// trivially destructible, so reading it needs no guard; the chunk is handed
// over at thread exit.
struct Carving {
  char* next = nullptr;
  char* end = nullptr;
  Chunk* chunk = nullptr;
  std::int64_t made = 0;
  bool done = false;         // the thread is exiting: no more chunks
  bool chunk_owner = false;  // the thread's exit hands its chunk back
  // The parse under way: where its stretch starts, how deep parses nest
  // (one inside another spoils the outer one's stretch), and whether the
  // stretch can still go at once.
  std::uint64_t stretch = 0;     // the start's bits in a word; 0 outside a parse
  std::int64_t made_before = 0;  // made in the chunk before the stretch
  int depth = 0;
  bool clean = false;
};

// The calling thread's carving. In a shared library each look-up of thread
// storage is a call, so the reader keeps the carving's address in its own
// thread storage and passes it on.
Carving& carving() noexcept;

// allocate() when the chunk lacks room for `total` bytes with the word.
void* allocate_slow(Carving& t, std::size_t total);

// Storage for an object of `bytes` bytes, 8-byte aligned, from the chunk of
// t, the calling thread's carving, or from malloc when it is large or no
// chunk can be had; throws std::bad_alloc.
inline void* allocate(Carving& t, std::size_t bytes) {
  std::size_t const total = ((bytes + 7) & ~std::size_t{7}) + sizeof(std::uint64_t);
  if (static_cast<std::size_t>(t.end - t.next) < total) [[unlikely]]
    return allocate_slow(t, total);
  char* const q = t.next;
#if D2_ARENA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(q, total);
#endif
  *reinterpret_cast<std::uint64_t*>(q) = total | t.stretch;
  t.next = q + total;
  ++t.made;
  return q + sizeof(std::uint64_t);
}

// The chunks that hold a live object or a thread's parsing.
std::size_t chunks_in_use() noexcept;

// n objects of chunk c have died.
void dead(Chunk* c, std::int64_t n) noexcept;

// Frees storage from allocate() that holds no live object.
inline void give(void* p) noexcept {
  if (owns(p)) {
    bury(p);
    dead(chunk_of(p), 1);
  } else {
    std::free(p);
  }
}

// An object of a parsed tree is about to be written in place.
inline void touch(void const* p) noexcept {
  if (owns(p)) mark(p, kChanged);
}

// The parse of carving t holds something a release at once cannot account for.
inline void spoil(Carving& t) noexcept { t.clean = false; }

// Brackets a parse on this thread: what the reader makes between the two is
// the tree's stretch. finish() marks `top`, the object the tree's root holds,
// when the stretch can go at once; a parse that throws never gets there.
//
// A parse starts in a fresh chunk when less than this is left, so that its
// stretch seldom has to spill over.
inline constexpr std::ptrdiff_t kTreeRoom = kChunkBytes / 16;
// start() when the chunk is short of room, or inside another parse.
void start_slow(Carving& t) noexcept;
// The stretch starts at t.next, in t's chunk.
inline void open_stretch(Carving& t) noexcept {
  t.stretch = static_cast<std::uint64_t>(t.next - reinterpret_cast<char*>(t.chunk)) << 32;
  t.made_before = t.made;
  t.clean = true;
}
inline Carving& start(Carving& t) noexcept {
  if (t.depth++ == 0 && t.end - t.next >= kTreeRoom) {
    open_stretch(t);
  } else {
    start_slow(t);
  }
  return t;
}
inline void finish(Carving& t, void const* top) noexcept {
  if (--t.depth > 0) return;
  t.stretch = 0;
  // The top is the parse's last object, and the stretch lies before it; a
  // top in the thread's chunk is in the range.
  if (!t.clean || !top || chunk_of(top) != t.chunk) return;
  std::uint64_t& w = word_of(top);
  if (reinterpret_cast<char const*>(&w) + (w & 0xffffffffu) != t.next) return;
  w |= kTop | static_cast<std::uint64_t>(t.made - t.made_before) << 48;
}
struct Parse {
  // t: the calling thread's carving.
  explicit Parse(Carving& t) noexcept : carving(start(t)) {}
  ~Parse() { finish(carving, top); }
  Parse(Parse const&) = delete;
  Parse& operator=(Parse const&) = delete;
  Carving& carving;           // the calling thread's
  void const* top = nullptr;  // set once the tree is whole
};

// The frees of a destruction, counted per chunk and given to the chunk at
// once: a tree's objects mostly share one chunk.
class Frees {
 public:
  Frees() = default;
  Frees(Frees const&) = delete;
  Frees& operator=(Frees const&) = delete;
  ~Frees() { flush(); }

  // Whether p was arena storage, now counted off.
  bool take(void* p) noexcept {
    if (!owns(p)) return false;
    bury(p);
    count(chunk_of(p), 1);
    return true;
  }
  // Whether p, an object whose last holder let it go, was the top of a tree
  // whose whole stretch has now been counted off.
  bool take_tree(void* p) noexcept {
    return owns(p) && (word_of(p) & kTop) != 0 && release_tree(p);
  }
  void flush() noexcept {
    if (n_ != 0) dead(chunk_, n_);
    n_ = 0;
  }

 private:
  void count(Chunk* c, std::int64_t n) noexcept {
    if (c != chunk_) {
      flush();
      chunk_ = c;
    }
    n_ += n;
  }
  bool release_tree(void* top) noexcept;

  Chunk* chunk_ = nullptr;
  std::int64_t n_ = 0;
};

}  // namespace data2::core::detail::arena
