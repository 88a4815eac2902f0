// The reaper: destruction of dead records and list blocks without recursion.
// The first death on a thread destroys its storage at once; a death that
// happens while that destruction runs (a child whose last holder was the dead
// parent) is queued instead and destroyed after the parent, in the same loop.
// However deep a tree is, its destruction thus needs a few frames of stack.
// The queue lives in the dead storage itself, so that reaping never allocates.
#include <data2/core/record.hpp>
#include <data2/core/shared_vector.hpp>

#include <cstdint>

namespace data2::core::detail {
namespace {

using Header = dorn::detail::SharedVectorHeader;

// A queued item: a record or a block, told apart by the low bit of the link
// (both are at least 8-byte aligned).
constexpr std::uintptr_t kBlock = 1;

struct Queue {
  std::uintptr_t head = 0;  // 0 when empty
  bool running = false;
};

// The default model: the library is also opened late (by a Python module),
// and the static block that a faster model needs may have no room by then.
thread_local Queue queue;

void push_record(Queue& q, Record* r, void (*destroy)(Record*) noexcept) noexcept {
  r->count.store(static_cast<std::int64_t>(q.head), std::memory_order_relaxed);
  r->hash.set(reinterpret_cast<std::uintptr_t>(destroy));
  q.head = reinterpret_cast<std::uintptr_t>(r);
}

void push_block(Queue& q, Header* h, void (*destroy)(Header*) noexcept) noexcept {
  h->count.store(static_cast<std::int64_t>(q.head), std::memory_order_relaxed);
  h->capacity = reinterpret_cast<std::uintptr_t>(destroy);
  q.head = reinterpret_cast<std::uintptr_t>(h) | kBlock;
}

// Destroys queued items until none is left; each may queue more.
void drain(Queue& q) noexcept {
  while (q.head != 0) {
    std::uintptr_t const item = q.head;
    if (item & kBlock) {
      auto* h = reinterpret_cast<Header*>(item & ~kBlock);
      q.head = static_cast<std::uintptr_t>(h->count.load(std::memory_order_relaxed));
      reinterpret_cast<void (*)(Header*) noexcept>(h->capacity)(h);
    } else {
      auto* r = reinterpret_cast<Record*>(item);
      q.head = static_cast<std::uintptr_t>(r->count.load(std::memory_order_relaxed));
      reinterpret_cast<void (*)(Record*) noexcept>(r->hash.get())(r);
    }
  }
}

}  // namespace

void reap_record(Record* r, void (*destroy)(Record*) noexcept) noexcept {
  Queue& q = queue;
  if (q.running) return push_record(q, r, destroy);
  q.running = true;
  destroy(r);
  drain(q);
  q.running = false;
}

void reap_block(Header* h, void (*destroy)(Header*) noexcept) noexcept {
  Queue& q = queue;
  if (q.running) return push_block(q, h, destroy);
  q.running = true;
  destroy(h);
  drain(q);
  q.running = false;
}

}  // namespace data2::core::detail
