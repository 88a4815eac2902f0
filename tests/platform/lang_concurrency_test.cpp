#include <lang/core/array.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/indexer.hpp>

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace {

namespace lc = lang::core;

// Threads copy one shared array, write their own copies, read the shared
// one and release everything at once: the count and the detach must keep
// every copy private and the original intact.
TEST(ArrayConcurrency, CopiesWrittenOnManyThreadsStayPrivate) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  lc::Array<double> original(lc::ArraySize{4, 4, 5});
  for (int i = 0; i < 80; ++i) original.x()[i] = i;
  lc::Array<double> const shared = original;
  lc::ArraySize const big{2, 2, 2, 2, 2, 2};  // long extent list, shared by copies

  std::vector<int> bad(kThreads, 0);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) {
        lc::Array<double> mine = shared;
        mine.x()[t] = -1.0 - t;
        lc::ArraySize const s = big;
        if (std::as_const(mine).x()[t] != -1.0 - t || shared.x()[t] != t || s.numElements() != 64)
          ++bad[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << t;
  for (int i = 0; i < 80; ++i) ASSERT_EQ(shared.x()[i], i);
}

// One indexer, walked on many threads at once.
TEST(IndexerConcurrency, OneIndexerWalkedOnManyThreads) {
  auto cols = std::make_shared<std::vector<unsigned long>>(std::vector<unsigned long>{3, 0, 2});
  lc::IndexerBuilder b(lc::ArraySize{5, 4});
  b.append_(lc::CountingRange{5});
  b.append_(cols, std::span<unsigned long const>(*cols));
  lc::Indexer const ix = b;
  cols.reset();

  constexpr int kThreads = 6;
  std::vector<std::vector<unsigned long>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      lc::Indexer const copy = ix;
      copy.for_each([&](unsigned long p) { seen[t].push_back(p); });
      for (unsigned long p : ix) seen[t].push_back(p);
    });
  for (auto& th : threads) th.join();
  std::vector<unsigned long> expected;
  for (int pass = 0; pass < 2; ++pass)
    for (unsigned long c : {3ul, 0ul, 2ul})
      for (unsigned long r = 0; r < 5; ++r) expected.push_back(r + 5 * c);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << t;
}

}  // namespace
