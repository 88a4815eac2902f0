// Many threads make the first call of parse_expr at once, then parse and
// print side by side; a thread parses while it exits.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// Parsed trees may share storage with what the parsing thread keeps for
// later parses: such trees are hashed, compared, stripped and released on
// other threads while that thread goes on parsing the same names.
TEST(ParserConcurrency, TreesOfOneThreadUsedOnOthersWhileItParses) {
  std::vector<std::string> const texts = {"x", "gain * x + offset", "x(1) + x.y - x'",
                                          "{x, 'm'} + [x, gain]"};
  std::vector<std::uint64_t> hashes;
  for (auto const& t : texts) hashes.push_back(hash_value(parse_expr(t)));
  std::vector<Expr> trees;
  std::atomic<bool> ready{false};
  std::vector<std::thread> threads;
  // The parsing thread hands its first trees over, then goes on parsing.
  threads.emplace_back([&] {
    for (auto const& t : texts) trees.push_back(parse_expr(t));
    ready.store(true, std::memory_order_release);
    for (int round = 0; round < 200; ++round)
      for (auto const& t : texts) EXPECT_EQ(parse_expr(t), parse_expr(t));
  });
  for (unsigned k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      while (!ready.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int round = 0; round < 50; ++round)
        for (std::size_t i = 0; i < trees.size(); ++i) {
          Expr copy = trees[i];
          EXPECT_EQ(hash_value(copy), hashes[i]);
          strip_annotation_inplace(copy);
          EXPECT_EQ(copy, trees[i]);
          EXPECT_EQ(hash_value(copy), hashes[i]);
        }
    });
  for (auto& th : threads) th.join();
}

// Parts of a parsed tree handed to other threads, which let them go while the
// parsing thread lets the tree's root go: whichever goes last frees the part.
TEST(ParserConcurrency, PartsLetGoOnOtherThreadsAsTheRootGoes) {
  std::vector<std::string> const texts = {"a + b * c", "f(1, x + 2).g + 1", "{x + 1, 'm'} - y",
                                          "[1, x; 2, y + 1] * z"};
  std::vector<std::string> parts;
  for (auto const& t : texts) parts.push_back(to_string(get<OpExpr>(parse_expr(t)).operands()[0]));
  std::mutex m;
  std::vector<std::pair<std::size_t, Expr>> handed;
  std::atomic<bool> done{false};
  std::vector<std::thread> takers;
  for (int k = 0; k < 3; ++k)
    takers.emplace_back([&] {
      for (;;) {
        std::vector<std::pair<std::size_t, Expr>> mine;
        {
          std::lock_guard<std::mutex> lock(m);
          mine.swap(handed);
        }
        for (auto& [i, part] : mine) EXPECT_EQ(to_string(part), parts[i]);
        if (mine.empty() && done.load(std::memory_order_acquire)) return;
      }
    });
  for (int round = 0; round < 3000; ++round) {
    std::size_t const i = static_cast<std::size_t>(round) % texts.size();
    Expr const tree = parse_expr(texts[i]);
    std::lock_guard<std::mutex> lock(m);
    handed.emplace_back(i, get<OpExpr>(tree).operands()[0]);
  }
  done.store(true, std::memory_order_release);
  for (auto& th : takers) th.join();
}

// A thread's objects are destroyed at its exit in the reverse order of their
// making, so one made before the thread's first parse outlives the reader's
// own storage for that thread, and may still parse in its destructor.
std::string parsed_at_exit;

struct ParsesWhenDestroyed {
  ~ParsesWhenDestroyed() { parsed_at_exit = to_string(parse_expr("{f(x, :) + 1, 'm'}")); }
};

TEST(ParserConcurrency, ParseFromAThreadsExit) {
  parsed_at_exit.clear();
  std::thread([] {
    thread_local ParsesWhenDestroyed late;
    (void)&late;
    EXPECT_EQ(to_string(parse_expr("a + b")), "a + b");
  }).join();
  EXPECT_EQ(parsed_at_exit, "{f(x, :) + 1, 'm'}");
}

}  // namespace
