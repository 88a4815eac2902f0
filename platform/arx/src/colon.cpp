// Element count of start:step:stop. The quotient (stop - start) / step picks up
// rounding error from decimal steps (0.3 / 0.1 is just below 3), so a quotient
// a few ulps below a whole number counts as that number; a larger shortfall is
// a real one and the last element stays at or before stop.

#include <arx/colon.hpp>

#include <cmath>

namespace matrix::detail::noninlined::arx_array_api {

namespace {
constexpr int kToleranceUlps = 3;
}

double arxColonop_size(double start, double step, double stop, arxClassID /*classId*/) {
  if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(stop)) return 0;
  if (step == 0 || (step > 0 && stop < start) || (step < 0 && stop > start)) return 0;
  double const q = (stop - start) / step;  // >= 0 here; may be +inf for huge spans
  if (!std::isfinite(q)) return q;
  double n = std::floor(q);
  double const next = n + 1;
  if (next > q) {
    double const ulp = next - std::nextafter(next, 0.0);
    if (next - q <= kToleranceUlps * ulp) n = next;
  }
  return n + 1;
}

}  // namespace matrix::detail::noninlined::arx_array_api
