// The unit library's converter on 1e6 doubles in place (degF to degC: scale,
// then offset) against a plain two-pass loop over a std::vector. degF to degC
// has the fixed point -40, so repeated conversion neither overflows nor
// reaches subnormal numbers.
#include <benchmark/benchmark.h>

#include <lang/core/array.hpp>
#include <lang/core/array_size.hpp>
#include <units2/core/unit.hpp>

#include <random>
#include <vector>

namespace {

namespace lc = lang::core;
namespace uc = units2::core;
constexpr unsigned long kCount = 1000000;

uc::Conversion affine() {
  uc::ContextGetter const context;
  return uc::conversion(uc::Expr(context, uc::Factors("degF")),
                        uc::Expr(context, uc::Factors("degC")), uc::ConversionMode::Affine);
}

std::vector<double> inputs() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-50, 150);
  std::vector<double> x(kCount);
  for (double& e : x) e = u(rng);
  return x;
}

void Converter_Affine(benchmark::State& st) {
  std::vector<double> const x = inputs();
  lc::Array<double> a(lc::ArraySize{1, kCount});
  std::copy(x.begin(), x.end(), a.x());
  uc::Converter const converter(affine());
  for (auto _ : st) {
    converter.apply(&a, &a + 1);
    benchmark::DoNotOptimize(a.x());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kCount));
}

void Hand_TwoPass(benchmark::State& st) {
  std::vector<double> v = inputs();
  uc::Conversion const c = affine();
  double const a = c.a(), b = c.b();
  double* const p = v.data();
  for (auto _ : st) {
    for (unsigned long i = 0; i < kCount; ++i) p[i] = p[i] * a;
    benchmark::ClobberMemory();
    for (unsigned long i = 0; i < kCount; ++i) p[i] = p[i] + b;
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kCount));
}

BENCHMARK(Converter_Affine)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hand_TwoPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
