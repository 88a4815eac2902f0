#include <units2/core/unit.hpp>

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace uc = units2::core;

// Parsers on every core build units at once: the name table is built on first
// use, and copies of one unit are shared and released across threads.
TEST(Units2Concurrency, UnitsBuiltAndConvertedOnManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  char const* const texts[] = {"km/h", "degF", "kg*m^2/s^2", "mSv", "1", "m^(1/2)"};
  uc::Expr const shared(uc::ContextGetter(), uc::Factors("m/s"));
  std::vector<int> bad(kThreads, 0);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) {
        uc::Expr const mine{uc::ContextGetter(), uc::Factors(texts[(t + r) % 6])};
        uc::Expr const copy = shared;
        uc::Expr const dimensionless;
        double const a = uc::conversion(uc::Expr(uc::ContextGetter(), uc::Factors("km/h")), copy,
                                        uc::ConversionMode::Linear)
                             .a();
        if (!(copy == shared) || hash_value(copy) != hash_value(shared) || a != 5.0 / 18 ||
            !dimensionless.info().factors().empty() || !mine.isValid())
          ++bad[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

}  // namespace
