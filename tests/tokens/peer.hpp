// Test access to node internals: forges alternative indices that no
// constructor makes, to reach the protocol's out-of-range errors.
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/tokens.hpp>

#include <cstdint>

namespace data2::core::detail {
struct TestPeer {
  static void set_index(ValueToken& t, std::uint64_t index) { t.index_ = index; }
  static void set_index(Expr& e, std::uint64_t index) { e.index_ = index; }
  static void set_index(Argument& a, std::uint64_t index) { a.index_ = index; }
};
}  // namespace data2::core::detail
