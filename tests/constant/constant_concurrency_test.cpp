// Copies of one constant-expression tree hashed, compared and released on
// several threads at once: the caches fill lock-free with one value.
#include <data2/core.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace data2::core;
using E = ConstantExpr;

E make(int depth) {
  E const v = ArgValue(ArgSpec(ArgIndex(static_cast<std::uint8_t>(depth))));
  if (depth == 0) return v;
  E const sub = make(depth - 1);
  UnitExpr const u = UnitQuotient(UnitOf(TypeExpr(ArgSpec(ArgIndex(1)))), TimeUnit());
  return E::Op(lang::core::op::ADD, {ConvertUnit(u, UnitExpr(), sub), Replace(sub, v, sub)});
}

TEST(ConstantExprConcurrency, SharedTreeHashedOnManyThreads) {
  E const tree = make(10);
  E const twin = make(10);
  std::vector<std::uint64_t> hashes(8);
  std::vector<int> equal(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      E const copy = tree;  // shares everything below the root
      hashes[i] = hash_value(copy);
      equal[i] = copy == twin && compare(copy, twin) == 0;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(hashes[i], hash_value(twin));
    EXPECT_TRUE(equal[i]);
  }
}

}  // namespace
