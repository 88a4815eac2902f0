#include <arx/colon.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using matrix::detail::noninlined::arx_array_api::arxColonop_size;

double size(double start, double step, double stop) {
  return arxColonop_size(start, step, stop, 6);
}

TEST(ColonSize, CountsRanges) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double start, step, stop, count;
  };
  Case const cases[] = {
      // Fractional steps: a quotient just short of a whole number counts as it.
      {0, 0.1, 1, 11},
      {0, 0.1, 0.3, 4},
      {0, 0.1, 0.7, 8},
      {0.1, 0.1, 0.3, 3},
      {100.1, 0.1, 100.3, 3},  // the endpoints' rounding dominates the quotient's
      {0, -0.1, -1, 11},
      {1, 0.5, 3.2, 5},
      {0, 0.3, 1, 4},
      // ... but never more elements than reach stop.
      {0, 0.1, 0.29, 3},
      {0, 0.1, 0.3 - 1e-9, 3},
      {0, 1, 2.999999, 3},
      // Whole steps, both directions.
      {1, 1, 10, 10},
      {10, -1, 1, 10},
      {-5, 2, 5, 6},
      {1, 1, 1, 1},
      {5, -1, 5, 1},
      {0, 1e-300, 0, 1},
      // Empty: zero step, or a step away from stop.
      {1, 0, 10, 0},
      {1, -0.0, 1, 0},
      {1, -1, 10, 0},
      {10, 1, 1, 0},
      {0, 0.1, -0.1, 0},
      // Non-finite arguments count nothing.
      {nan, 1, 10, 0},
      {0, nan, 10, 0},
      {0, 1, nan, 0},
      {0, 1, inf, 0},
      {-inf, 1, 0, 0},
      {0, inf, 10, 0},
      // Huge counts come back as doubles for the caller to range-check.
      {0, 1, 0x1p60, 0x1p60 + 1},
      {-1e308, 1e-300, 1e308, inf},
  };
  for (auto const& c : cases)
    EXPECT_EQ(size(c.start, c.step, c.stop), c.count) << c.start << ":" << c.step << ":" << c.stop;
}

TEST(ColonSize, DecimalRangesCountAsWritten) {
  // start = a/100, step = s/100, stop = (a + (n-1)s)/100: each the double
  // nearest a short decimal, as a user writes them. Exactly n elements; a stop
  // a tenth of a step short gives n - 1.
  long const starts[] = {0, 1, -370, 10010, 100000, -99999, 123456789};
  long const steps[] = {1, 3, 7, 10, 25, 30, 100, -1, -10};
  for (long a : starts)
    for (long s : steps)
      for (long n = 1; n <= 400; ++n) {
        double const start = a / 100.0, step = s / 100.0;
        double const stop = (a + (n - 1) * s) / 100.0;
        ASSERT_EQ(size(start, step, stop), n) << start << ":" << step << ":" << stop;
        if (n > 1) {
          double const shortStop = ((a + (n - 1) * s) * 10 - (s > 0 ? 1 : -1)) / 1000.0;
          ASSERT_EQ(size(start, step, shortStop), n - 1)
              << start << ":" << step << ":" << shortStop;
        }
      }
}

TEST(ColonSize, ClassIdentifierDoesNotChangeTheCount) {
  for (int cls : {0, 1, 6, 9}) EXPECT_EQ(arxColonop_size(0, 0.1, 1, cls), 11);
}

}  // namespace
