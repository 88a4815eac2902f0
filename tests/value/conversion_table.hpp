// The unit conversions that the conversion tests run, both through the
// library and through the d2 tool: pairs of units with a mode, and elements
// chosen so that some of them round differently when scale and offset are
// fused into one operation.
#pragma once

#include <data2/core/convert.hpp>

#include <vector>

namespace d2test {

struct Conversion {
  char const* from;
  char const* to;
  data2::core::linear_affine::Id mode;
};

inline std::vector<Conversion> const& conversions() {
  namespace la = data2::core::linear_affine;
  static std::vector<Conversion> const table = {
      {"km", "m", la::LINEAR},      {"m", "mm", la::AFFINE},      {"km/h", "m/s", la::LINEAR},
      {"degC", "degF", la::AFFINE}, {"degF", "degC", la::AFFINE}, {"degC", "K", la::AFFINE},
      {"K", "degC", la::AFFINE},    {"degF", "K", la::AFFINE},    {"degC", "degF", la::LINEAR},
  };
  return table;
}

inline std::vector<double> const& conversion_samples() {
  static std::vector<double> const samples = {
      0, 100, -40, 0.1, 0.3, 1e-3, 37.77777777777778, 451, -273.15, 1e300, 123.456};
  return samples;
}

// x * a and then + b, each rounded on its own.
inline double two_roundings(double x, double a, double b) {
  volatile double t = x * a;
  return t + b;
}

}  // namespace d2test
