// Test access to node internals: forges an alternative index that no
// constructor makes, to reach the protocol's out-of-range errors.
#pragma once

#include <data2/core/family.hpp>

#include <cstdint>

namespace data2::core::detail {
struct TestPeer {
  template <class N>
  static void set_index(N& n, std::uint64_t index) {
    static_cast<Family<N, typename N::Alternatives>&>(n).index_ = index;
  }
};
}  // namespace data2::core::detail
