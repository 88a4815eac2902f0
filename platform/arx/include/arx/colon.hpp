// The host array interface's colon-size function: the number of elements of
// start:step:stop, counted as the array language counts it.
//
//   double n = matrix::detail::noninlined::arx_array_api::arxColonop_size(0, 0.1, 1, 6);  // 11
#pragma once

namespace matrix::detail::noninlined::arx_array_api {

using arxClassID = int;

// 0 when step is 0 or points away from stop, and for non-finite arguments; otherwise
// floor((stop - start) / step) + 1, where a quotient short of a whole number by no more
// than its rounding error (a few ulps of the quotient, or of start and stop measured in
// steps) counts as that number. Class identifier 6 is the double class; others are
// counted the same way.
double arxColonop_size(double start, double step, double stop, arxClassID classId);

}  // namespace matrix::detail::noninlined::arx_array_api
