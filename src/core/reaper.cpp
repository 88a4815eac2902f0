// The loop that frees dead tree storage. A destruction starts at the block or
// record whose last holder let it go; everything that dies with it waits in a
// queue kept in the dead storage itself, so that reaping needs neither a deep
// stack nor an allocation, and no state outside the destruction at hand.
#include "core/teardown.hpp"

namespace data2::core::detail {

void Reaping::drain() noexcept {
  while (head != 0) {
    std::uintptr_t const item = head;
    if (item & kBlock) {
      auto* h = reinterpret_cast<Header*>(item & ~kBlock);
      head = static_cast<std::uintptr_t>(h->count.load(std::memory_order_relaxed));
      reinterpret_cast<void (*)(Header*, Reaping&) noexcept>(h->capacity)(h, *this);
    } else {
      auto* r = reinterpret_cast<Record*>(item);
      head = static_cast<std::uintptr_t>(r->count.load(std::memory_order_relaxed));
      reinterpret_cast<void (*)(Record*, Reaping&) noexcept>(r->hash.get())(r, *this);
    }
  }
}

void reap_record(Record* r, void (*teardown)(Record*, Reaping&) noexcept) noexcept {
  Reaping q;
  // Most trees the reader made go at once, without the teardown's dispatch.
  if (q.frees.take_tree(r)) return;
  teardown(r, q);
  if (q.head != 0) q.drain();
}

void reap_block(Header* h, void (*teardown)(Header*, Reaping&) noexcept) noexcept {
  Reaping q;
  // Most trees the reader made go at once, without the teardown's dispatch.
  if (q.frees.take_tree(h)) return;
  teardown(h, q);
  if (q.head != 0) q.drain();
}

}  // namespace data2::core::detail
