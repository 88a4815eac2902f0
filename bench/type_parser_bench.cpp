// TypeParser on typical type texts; items per second is texts per second.
#include <data2/core/type_text.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void Parse(benchmark::State& st, std::string const& text) {
  data2::core::TypeParser const parse;
  for (auto _ : st) benchmark::DoNotOptimize(parse(text));
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()));
}

BENCHMARK_CAPTURE(Parse, matrix_with_unit, std::string("<<double, <3, 4>, 'm/s'>>"));
BENCHMARK_CAPTURE(Parse, scalar_dimensionless, std::string("<<integer, <1, 1>, '1'>>"));
BENCHMARK_CAPTURE(Parse, array_compound_unit, std::string("<<double, <2, 3, 4>, 'kg*m^2/s^2'>>"));

}  // namespace

BENCHMARK_MAIN();
