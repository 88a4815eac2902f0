// Storage for the nodes the reader makes. A parse makes many small blocks and
// records that mostly die together, soon after: each thread carves them one
// after another from a chunk of its own, and a chunk is reused once all it
// holds is dead. Chunks lie in one address range reserved at first use, so a
// free tells them from the heap's storage by address alone. The objects keep
// their layout and their reference counts; only where their bytes come from
// changes.
//
// A parse's objects are one stretch of its chunk, each behind a word with its
// size and state. When the last holder lets the tree's top go, one pass over
// the stretch reads the counts: if every other object there is held once and
// none has died or been changed in place, nothing outside holds a part of
// the tree (a count of 1 cannot rise, as only the tree reaches the object),
// so the stretch is dead as a whole and no walk of the tree is needed. That
// needs every reference a tree holds to be counted, and to point into its
// stretch or to storage that is never freed: what else a tree's objects hold
// is marked at the parse, which then keeps the walk. A stretch that goes on
// its own thread while it is the last that thread carved is taken back by the
// carving, so that a parse and release in turn reuse the same storage, still
// in the cache, and count nothing on the chunk.
#pragma once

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

// The word before each object: its size with the word, in bytes (a multiple
// of 8), in the low 32 bits, whose low three hold the state; for a tree's top,
// the stretch's start as an offset in its chunk in the high 32 bits.
inline constexpr std::uint64_t kDead = 1;     // freed
inline constexpr std::uint64_t kChanged = 2;  // written in place after its parse
inline constexpr std::uint64_t kTop = 4;      // the top of a tree that may go at once
inline constexpr std::uint64_t kStateBits = 7;

// The reserved range; empty until the first chunk is taken.
extern std::atomic<std::uintptr_t> g_base;
extern std::atomic<std::uintptr_t> g_span;

// Whether p lies in a chunk. An object reaches a free only through a handle
// that was passed on after it was made, so the range set before it was made
// is seen here.
inline bool owns(void const* p) noexcept {
  return reinterpret_cast<std::uintptr_t>(p) - g_base.load(std::memory_order_relaxed) <
         g_span.load(std::memory_order_relaxed);
}
inline Chunk* chunk_of(void const* p) noexcept {
  return reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(kChunkBytes - 1));
}
inline std::uint64_t& word_of(void const* p) noexcept {
  return *(reinterpret_cast<std::uint64_t*>(const_cast<void*>(p)) - 1);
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
  std::uint64_t& w = word_of(p);
  w |= kDead;
  poison(p, reinterpret_cast<char const*>(&w) + (w & 0xffffffffu & ~kStateBits));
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
  char* tree = nullptr;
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
  *reinterpret_cast<std::uint64_t*>(q) = total;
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
  if (owns(p)) word_of(p) |= kChanged;
}

// The parse of carving t holds something the pass cannot account for.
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
inline Carving& start(Carving& t) noexcept {
  if (t.depth++ == 0 && t.end - t.next >= kTreeRoom) {
    t.tree = t.next;
    t.clean = true;
  } else {
    start_slow(t);
  }
  return t;
}
inline void finish(Carving& t, void const* top) noexcept {
  // The top is the parse's last object, and the stretch lies before it; a
  // top in the thread's chunk is in the range.
  if (--t.depth > 0 || !t.clean || !top || chunk_of(top) != t.chunk) return;
  std::uint64_t& w = word_of(top);
  if (reinterpret_cast<char const*>(&w) + (w & 0xffffffffu) != t.next) return;
  auto const offset = static_cast<std::uint64_t>(t.tree - reinterpret_cast<char*>(t.chunk));
  w |= kTop | offset << 32;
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
