// Element count of start:step:stop. The quotient (stop - start) / step carries
// the rounding error of decimal operands: 0.3 / 0.1 is just below 3, and in
// 100.1:0.1:100.3 the error of the endpoints (a few ulps of 100) dominates. So
// a quotient short of a whole number by no more than that error counts as the
// whole number; a larger shortfall is real and the last element stays at or
// before stop.

#include <arx/colon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace matrix::detail::noninlined::arx_array_api {

namespace {

constexpr double kFewUlps = 3;

double ulp(double x) noexcept {
  x = std::fabs(x);
  return std::nextafter(x, std::numeric_limits<double>::infinity()) - x;
}

}  // namespace

double arxColonop_size(double start, double step, double stop, arxClassID /*classId*/) {
  if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(stop)) return 0;
  if (step == 0 || (step > 0 && stop < start) || (step < 0 && stop > start)) return 0;
  double const q = (stop - start) / step;  // >= 0 here; +inf for spans beyond the doubles
  if (!std::isfinite(q)) return q;
  double n = std::floor(q);
  double const whole = n + 1;
  if (whole > q) {
    // A few ulps of the quotient itself, or of the endpoints measured in steps.
    double const ofQuotient = kFewUlps * (whole - std::nextafter(whole, 0.0));
    double const ofEndpoints = kFewUlps * (ulp(start) + ulp(stop)) / std::fabs(step);
    double tolerance = std::max(ofQuotient, ofEndpoints);
    // A step that the endpoints cannot resolve leaves nothing to round.
    if (tolerance >= 0.5) tolerance = 0;
    if (whole - q <= tolerance) n = whole;
  }
  return n + 1;
}

}  // namespace matrix::detail::noninlined::arx_array_api
