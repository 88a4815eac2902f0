// Writing and reading the tokens of 1e6 doubles, each beside the plain loop it
// is measured against: "%.17g" into a buffer, and std::from_chars of the texts.
#include <data2/core/tokens.hpp>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace data2::core;

constexpr std::size_t kCount = 1'000'000;

// Built on the first call and shared afterwards. A mantissa in [-1, 1) is scaled by a power of two
// from 2^-30 to 2^30, so both signs and many magnitudes occur, and no absolute value exceeds 2^30.
std::vector<double> const& doubles() {
  static std::vector<double> const xs = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> v(kCount);
    for (auto& x : v) x = std::ldexp(mantissa(rng), exponent(rng));
    return v;
  }();
  return xs;
}

// Holds the same doubles as a single row with unit m, so the library is measured on the numbers
// the plain loop prints.
Value const& value() {
  static Value const v = [] {
    lang::core::Array<double> a(lang::core::ArraySize{1, kCount});
    std::copy(doubles().begin(), doubles().end(), a.x());
    return Value(ValueData(std::move(a)),
                 units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors("m")));
  }();
  return v;
}

void BM_PrintfLoop(benchmark::State& state) {
  auto const& xs = doubles();
  char buf[32];
  for (auto _ : state) {
    for (double x : xs) {
      // 17 significant digits are enough to read a double back exactly. The longest such text,
      // with sign, point and three-digit exponent, has 24 characters, so it fits the buffer with
      // its terminator.
      int n = std::snprintf(buf, sizeof buf, "%.*g", 17, x);
      benchmark::DoNotOptimize(n);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ValueToValueTokens(benchmark::State& state) {
  Value const& v = value();
  for (auto _ : state) {
    auto tokens = value_to_value_tokens(v);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_FromCharsLoop(benchmark::State& state) {
  // Made before timing starts, by the same call as in BM_ValueTokensToValue, so both read the same
  // texts.
  auto const tokens = value_to_value_tokens(value());
  for (auto _ : state) {
    double sum = 0;
    // The bounds pass over the first four tokens and the last one, so this loop depends on the
    // token layout and must follow any change to it.
    for (std::size_t i = 4; i < tokens.size() - 1; ++i) {
      std::string const& t = tokens[i].text();
      double x;
      std::from_chars(t.data(), t.data() + t.size(), x);
      // Summing uses every parsed number, so no conversion can be dropped as unused.
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ValueTokensToValue(benchmark::State& state) {
  auto const tokens = value_to_value_tokens(value());
  ValueTokensToValue const reader;
  for (auto _ : state) {
    auto v = reader(tokens);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_PrintfLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueToValueTokens)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromCharsLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueTokensToValue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
