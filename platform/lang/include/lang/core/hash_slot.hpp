// The cached-hash slot of the constant-expression leaves and templates: one
// relaxed atomic word, 0 while the hash is unknown. Readers on several threads
// may fill it at once; they all store the same value. Copying a node copies it.
//
//   lang::core::detail::HashSlot slot;
//   if (slot.get() == 0) slot.set(h);
//   slot.reset();
#pragma once

#include <atomic>
#include <cstdint>

namespace lang::core::detail {

class HashSlot {
 public:
  HashSlot() noexcept = default;
  HashSlot(HashSlot const& o) noexcept : v_(o.get()) {}
  HashSlot& operator=(HashSlot const& o) noexcept {
    set(o.get());
    return *this;
  }
  std::uint64_t get() const noexcept { return v_.load(std::memory_order_relaxed); }
  void set(std::uint64_t v) const noexcept { v_.store(v, std::memory_order_relaxed); }
  void reset() const noexcept { set(0); }

 private:
  mutable std::atomic<std::uint64_t> v_{0};
};

}  // namespace lang::core::detail
