// Many threads make the first call of parse_expr at once, then parse and
// print side by side.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace data2::core;

TEST(ParserConcurrency, FirstUseAndParsingOnManyThreads) {
  std::vector<std::string> const texts = {
      "{x + 1, 'm/s'}", "a.b(1, :).c'", "[1, 2; 3, 4] .* k(end)",
      "-2^-1 + f()",    "a:b:c:d",      "x && y || ~z",
      "2.^t",           "'it''s'"};
  std::vector<std::string> expected;
  // Computed on each thread too; compared after all have finished.
  unsigned const n = 8;
  std::vector<std::vector<std::string>> results(n);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int round = 0; round < 50; ++round)
        for (std::size_t i = 0; i < texts.size(); ++i) {
          std::string const s = to_string(parse_expr(texts[(i + t) % texts.size()]));
          if (round == 0) results[t].push_back(s);
        }
    });
  }
  go.store(true, std::memory_order_release);
  for (auto& th : threads) th.join();
  for (auto const& text : texts) expected.push_back(to_string(parse_expr(text)));
  for (unsigned t = 0; t < n; ++t)
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(results[t][i], expected[(i + t) % texts.size()]);
}

}  // namespace
