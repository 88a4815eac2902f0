// Affine conversion of 1e6 doubles (degC to degF) against a plain two-pass
// loop that writes a new vector: scale, then offset.
#include <data2/core/convert.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

namespace lc = lang::core;
constexpr unsigned long kCount = 1000000;

units2::core::Expr unit(char const* text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

struct Data {
  std::vector<double> x;
  data2::core::Value v;
  units2::core::Expr to = unit("degF");
  units2::core::Conversion k;
  Data() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-50, 150);
    x.resize(kCount);
    for (double& e : x) e = u(rng);
    lc::Array<double> a(lc::ArraySize{1, kCount});
    std::copy(x.begin(), x.end(), a.x());
    v = data2::core::Value(data2::core::ValueData(a), unit("degC"));
    k = units2::core::conversion(unit("degC"), to, units2::core::ConversionMode::Affine);
  }
};
Data const& data() {
  static Data const d;
  return d;
}

// The caller keeps its value, so the elements are copied before conversion.
void Convert_Affine(benchmark::State& st) {
  Data const& d = data();
  for (auto _ : st)
    benchmark::DoNotOptimize(data2::core::convert(d.v, d.to, data2::core::linear_affine::AFFINE));
}

void Hand_TwoPass(benchmark::State& st) {
  Data const& d = data();
  double const a = d.k.a(), b = d.k.b();
  for (auto _ : st) {
    std::vector<double> out(kCount);
    for (unsigned long i = 0; i < kCount; ++i) out[i] = d.x[i] * a;
    benchmark::ClobberMemory();
    for (unsigned long i = 0; i < kCount; ++i) out[i] = out[i] + b;
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(Convert_Affine)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hand_TwoPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
