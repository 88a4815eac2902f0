#include "core/arena.hpp"

#include <pthread.h>
#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#if D2_ARENA_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace data2::core::detail {

NodeRange g_node_range{{0}, {0}};

void node_shared(void const* p) noexcept {
  // The top may gain holders: the last of them lets the tree go.
  if ((arena::shared_word(arena::word_of(p)).load(std::memory_order_relaxed) & arena::kTop) == 0)
    arena::mark(p, 0);
}

}  // namespace data2::core::detail

namespace data2::core::detail::arena {

namespace {

// Larger objects are rare (long lists) and would waste the rest of a chunk.
constexpr std::size_t kLargest = kChunkBytes / 16;
// While a thread carves from a chunk: more than it could ever hold.
constexpr std::int64_t kOpen = std::int64_t{1} << 40;
// Free chunks beyond this many give their pages back to the system.
constexpr std::size_t kKeptFree = 64;

// The range is only address space: its pages are made as they are first
// written, and those of chunks freed beyond kKeptFree go back.
class Chunks {
 public:
  Chunks() {
    for (std::size_t span = std::size_t{16} << 30; span >= kChunkBytes << 10; span /= 4) {
      void* p = ::mmap(nullptr, span + kChunkBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p == MAP_FAILED) continue;
      auto const raw = reinterpret_cast<std::uintptr_t>(p);
      next_ = (raw + kChunkBytes - 1) & ~(kChunkBytes - 1);
      end_ = next_ + span;
      g_node_range.base.store(next_, std::memory_order_relaxed);
      g_node_range.span.store(span, std::memory_order_relaxed);
      return;
    }
  }

  // A chunk with its count opened; null when the range is used up.
  Chunk* take() noexcept {
    Chunk* c = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (free_) {
        c = free_;
        free_ = c->next_free;
        --free_count_;
      } else if (next_ != end_) {
        c = reinterpret_cast<Chunk*>(next_);
        next_ += kChunkBytes;
#if D2_ARENA_ASAN
        // Heap storage that only a live tree holds is not a leak.
        __lsan_register_root_region(c, kChunkBytes);
#endif
      }
    }
    if (c) {
      c->live.store(kOpen, std::memory_order_relaxed);
      in_use_.fetch_add(1, std::memory_order_relaxed);
    }
    return c;
  }

  void give_back(Chunk* c) noexcept {
    in_use_.fetch_sub(1, std::memory_order_relaxed);
    bool trim;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      trim = free_count_ >= kKeptFree;
    }
    if (trim) ::madvise(c, kChunkBytes, MADV_DONTNEED);
    std::lock_guard<std::mutex> lock(mutex_);
    c->next_free = free_;
    free_ = c;
    ++free_count_;
  }

  std::size_t in_use() const noexcept { return in_use_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> in_use_{0};
  std::mutex mutex_;
  std::uintptr_t next_ = 0;
  std::uintptr_t end_ = 0;
  Chunk* free_ = nullptr;
  std::size_t free_count_ = 0;
};

// Never destroyed, nor made on the heap: frees may come from exit-time
// destructors, and taking a chunk must not fail.
Chunks& chunks() {
  alignas(Chunks) static unsigned char storage[sizeof(Chunks)];
  static Chunks* const c = ::new (storage) Chunks;
  return *c;
}

// The chunk is handed over at thread exit by retire().
constinit thread_local Carving t_carving;

// Hands the thread's chunk over; returns it when all it held is dead, for
// the caller to reuse or give back.
Chunk* close(Carving& t) noexcept {
  t.clean = false;  // a stretch spans one chunk
  t.stretch = 0;
  Chunk* const c = t.chunk;
  if (!c) return nullptr;
  c->carver_thread.store(nullptr, std::memory_order_relaxed);
  t.chunk = nullptr;
  t.next = t.end = nullptr;
  std::int64_t const made = std::exchange(t.made, 0);
  return c->live.fetch_add(made - kOpen, std::memory_order_acq_rel) == kOpen - made ? c : nullptr;
}

// The chunk goes back when its thread ends, through a key of the threads
// library: registering a thread-local destructor would allocate, and could
// not fail without ending the process.
void retire(void* p) noexcept {
  Carving& t = *static_cast<Carving*>(p);
  if (Chunk* const c = close(t)) chunks().give_back(c);
  t.done = true;
}
struct Key {
  Key() noexcept : made(pthread_key_create(&key, &retire) == 0) {}
  pthread_key_t key;
  bool made;
};

void* heap(Carving& t, std::size_t bytes) {
  t.clean = false;  // outside the stretch
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

// Closes the thread's chunk and opens another, the same one when its trees
// have all gone, which is the common case and takes no lock; false when none
// can be had.
bool reopen(Carving& t) noexcept {
  Chunk* c = close(t);
  if (c) {
    c->live.store(kOpen, std::memory_order_relaxed);
  } else {
    if (!t.chunk_owner) {
      static Key const key;
      if (!key.made || pthread_setspecific(key.key, &t) != 0) return false;
      t.chunk_owner = true;
    }
    c = chunks().take();
    if (!c) return false;
  }
  t.chunk = c;
  c->carver = &t;
  c->carver_thread.store(__builtin_thread_pointer(), std::memory_order_relaxed);
  t.next = reinterpret_cast<char*>(c) + sizeof(Chunk);
  t.end = reinterpret_cast<char*>(c) + kChunkBytes;
  return true;
}

}  // namespace

Carving& carving() noexcept { return t_carving; }

void* allocate_slow(Carving& t, std::size_t total) {
  std::size_t const bytes = total - sizeof(std::uint64_t);
  if (total > kLargest || t.done || !reopen(t)) return heap(t, bytes);
  return allocate(t, bytes);  // the fresh chunk has room
}

void dead(Chunk* c, std::int64_t n) noexcept {
  if (c->live.fetch_sub(n, std::memory_order_acq_rel) == n) chunks().give_back(c);
}

std::size_t chunks_in_use() noexcept { return chunks().in_use(); }

void start_slow(Carving& t) noexcept {
  if (t.depth > 1) {
    t.clean = false;
    return;
  }
  if (!t.done) reopen(t);
  if (t.chunk)
    open_stretch(t);
  else
    t.clean = false;
}

bool Frees::release_tree(void* top) noexcept {
  std::uint64_t& w = word_of(top);
  if ((w & (kDead | kChanged)) != 0) return false;
  Chunk* const c = chunk_of(top);
  char* const start = reinterpret_cast<char*>(c) + (w >> 32 & 0xffff);
  // The stretch's marks: the release of the top's last holder has seen those
  // made by every holder that let go of a part of the tree before it.
  auto* const first = reinterpret_cast<std::uint64_t*>(start);
  if (first != &w &&
      (shared_word(*first).load(std::memory_order_acquire) & (kDead | kChanged)) != 0)
    return false;
  auto const n = static_cast<std::int64_t>(w >> 48);
  w |= kDead;
  char* const end = reinterpret_cast<char*>(&w) + (w & 0xffffffffu & ~kStateBits);
  poison(start, end);
  // The last tree its own thread carved, outside a parse: the carving takes
  // the stretch back, to carve the next tree from storage still in the cache.
  if (c->carver_thread.load(std::memory_order_relaxed) == __builtin_thread_pointer()) {
    Carving& t = *c->carver;
    if (t.depth == 0 && t.next == end) {
      t.next = start;
      t.made -= n;
      return true;
    }
  }
  count(c, n);
  return true;
}

}  // namespace data2::core::detail::arena
