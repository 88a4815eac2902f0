// Threads diagnose malformed text at once, beside threads that parse: each
// gets the problems one thread alone finds.
#include <data2/core/diagnose.hpp>
#include <data2/core/parser.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace data2::core;

// Flattens a diagnosis into one comparable string: "a(1,2" gives "5 expected ',' or ')' at the end
// of the text".
std::string summary(std::string const& text) {
  std::optional<SyntaxProblem> const p = diagnose_expr(text);
  return p ? std::to_string(p->offset) + " " + p->message() : "fine";
}

TEST(DiagnoseConcurrency, DiagnosesBesideParses) {
  std::vector<std::string> const texts = {"a(1,2",  "[1 2]",       "endx + 1", "{1, 'm",
                                          "a != b", "f(x) + g(y)", "2^-x",     "(((1)"};
  std::vector<std::string> expected;
  for (auto const& t : texts) expected.push_back(summary(t));
  unsigned const n = 6;
  // Sized before any thread starts, and each thread appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::string>> results(n);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; ++t)
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int round = 0; round < 30; ++round)
        for (std::size_t i = 0; i < texts.size(); ++i) {
          // The shift by t makes threads start on different texts: with eight texts, thread 3
          // begins at index 3 and wraps to 0 at i = 5.
          std::string const& text = texts[(i + t) % texts.size()];
          if (t % 2 == 1) {
            try {
              // Malformed texts throw here; an exception leaving the thread's function would end
              // the process.
              parse_expr(text);
            } catch (dorn::MessageException const&) {
            }
          }
          std::string const s = summary(text);
          if (round == 0) results[t].push_back(s);
        }
    });
  go.store(true, std::memory_order_release);
  for (auto& th : threads) th.join();
  // Results are read only after every join, and entry i is matched through the same shift.
  for (unsigned t = 0; t < n; ++t)
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(results[t][i], expected[(i + t) % texts.size()]);
}

}  // namespace
