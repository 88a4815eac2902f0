#include <gtest/gtest.h>
#include <data2/core/hash.hpp>
#include <data2/core/shared_vector.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

// Many threads copy, read and release one shared block at once, and change
// their own copies; the block's count and content come out intact.
TEST(SharedVectorConcurrency, CopiesOnManyThreads) {
  dorn::SharedVector<std::string> const shared{"alpha", "beta", "gamma"};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        dorn::SharedVector<std::string> copy = shared;
        dorn::SharedVector<std::string> second = copy;
        if (copy.size() != 3 || copy[1] != "beta") ++mismatches;
        second.push_back(std::to_string(t));  // copy-on-write, never touches the shared block
        if (second.size() != 4 || copy.size() != 3) ++mismatches;
        dorn::SharedVector<std::string> moved = std::move(copy);
        moved.erase(moved.begin());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(std::vector<std::string>(shared.begin(), shared.end()),
            (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

// Readers fill one cache slot at once without a lock; all store the same value.
TEST(SharedVectorConcurrency, HashCacheFilledByManyReaders) {
  data2::core::HashCache const cache;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (cache.get_or([] { return data2::core::combine(0, 1); }) != 0xbbddcb5b9bc10e60ULL)
          ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Null vectors of one element type read the same static empty block; first
// reads from many threads at once are safe.
TEST(SharedVectorConcurrency, NullReadsOnManyThreads) {
  std::atomic<int> nonempty{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      dorn::SharedVector<double> v;
      if (!v.empty() || v.begin() != v.end() || v.capacity() != 0) ++nonempty;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(nonempty.load(), 0);
}

}  // namespace
