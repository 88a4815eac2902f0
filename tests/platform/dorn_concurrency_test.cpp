#include <dorn/table_string.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(TableStringConcurrency, ThreadsInterningTheSameTextsGetTheSameRecords) {
  // Texts no other test interns, so the threads race to insert them; each
  // thread takes an overlapping window in its own order, enough to make the
  // table grow while others read it.
  constexpr int kThreads = 8;
  constexpr int kTexts = 6000;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("concurrent_" + std::to_string(i));

  std::vector<std::vector<char const*>> seen(kThreads, std::vector<char const*>(kTexts, nullptr));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> order;
      for (int i = t * kTexts / (2 * kThreads); i < kTexts; ++i) order.push_back(i);
      std::shuffle(order.begin(), order.end(), std::mt19937(t));
      start.arrive_and_wait();
      for (int i : order) seen[t][i] = dorn::TableString(texts[i]).data();
    });
  }
  for (auto& th : threads) th.join();

  for (int i = 0; i < kTexts; ++i) {
    char const* const record = dorn::TableString(texts[i]).data();
    ASSERT_EQ(std::string(record), texts[i]);
    for (int t = 0; t < kThreads; ++t) {
      if (seen[t][i] == nullptr) continue;  // outside this thread's window
      ASSERT_EQ(seen[t][i], record) << texts[i] << " thread " << t;
    }
  }
}

}  // namespace
