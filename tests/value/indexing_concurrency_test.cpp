// Values, subscripts and index lists shared by several threads: indexing only
// reads them, and every thread gets the same results.
#include "indexing_helpers.hpp"

#include <data2/core/convert.hpp>
#include <data2/core/indexing.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace d2test;

TEST(IndexingConcurrency, SharedSourcesAndSubscripts) {
  Value const a = val(iota({4, 5}), unit("mm"));
  RefArgs const cols{colon(), row({2, 4})};
  RefArgs const lin{row({20, 1, 7})};
  Value const x = dbl({1, 1}, {1}, unit("m"));
  Value const expectRef = subsref(a, cols);
  Value const expectAsgn = subsasgn(a, lin, x);
  Snapshot const before(a);

  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool good = true;
      for (int i = 0; i < 200; ++i) {
        good &= subsref(a, cols) == expectRef;
        good &= subsasgn(a, lin, x) == expectAsgn;
        RefArgs copy = cols;  // copies share the list and its values
        good &= hash_value(copy[1]) == hash_value(cols[1]);
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_TRUE(ok[t]) << t;
  before.expect_same(a);
}

}  // namespace
