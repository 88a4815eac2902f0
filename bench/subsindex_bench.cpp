// Index values to positions: subsindex on double and integer index lists and
// on logical masks, each beside a hand-written loop over std::vector that does
// the same checks and produces the same positions.
#include <data2/core/value.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

namespace lc = lang::core;
// The count is also the largest position drawn, so every position lies within the list it would
// index and is exact as int and as double.
constexpr unsigned long kN = 1'000'000;

lc::ArraySize column(unsigned long n) { return lc::ArraySize{n, 1}; }

// The fixed seed and the shared integer distribution give the same positions for every T, so a
// library run and its loop work on equal input. Positions are 1-based and may repeat.
template <class T>
std::vector<T> random_positions() {
  std::mt19937_64 gen(42);
  std::uniform_int_distribution<unsigned long> pick(1, kN);
  std::vector<T> v(kN);
  for (auto& x : v) x = static_cast<T>(pick(gen));
  return v;
}

template <class T>
lc::Array<T> as_array(std::vector<T> const& v) {
  lc::Array<T> a(column(v.size()));
  std::copy(v.begin(), v.end(), a.x());
  return a;
}

// Each element is true when a draw from 0 to 999 falls below permille: 10 accepts 0 to 9, about 1%
// of the elements, while 0 gives no true element and 1000 gives only true ones.
std::vector<bool> random_mask(unsigned permille) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<unsigned> pick(0, 999);
  std::vector<bool> v(kN);
  for (unsigned long i = 0; i < kN; ++i) v[i] = pick(gen) < permille;
  return v;
}

// std::vector<bool> hands out proxies for packed bits, so the elements are written one by one as
// real bools.
lc::Array<bool> as_mask(std::vector<bool> const& v) {
  lc::Array<bool> a(column(v.size()));
  bool* p = a.x();
  for (unsigned long i = 0; i < v.size(); ++i) p[i] = v[i];
  return a;
}

void Subsindex_Double(benchmark::State& state) {
  data2::core::ValueData const d(as_array(random_positions<double>()));
  for (auto _ : state) benchmark::DoNotOptimize(data2::core::subsindex(d, false));
  state.SetItemsProcessed(state.iterations() * kN);
}

void Loop_Double(benchmark::State& state) {
  std::vector<double> const in = random_positions<double>();
  for (auto _ : state) {
    std::vector<unsigned long> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      double const v = in[i];
      // The range test is negated so that NaN, which fails every comparison, is refused too. The
      // bound is 2^64, the first double too large for a 64-bit unsigned long, so the test must
      // come before the cast below. The floor test refuses fractions such as 2.5.
      if (!(v > 0 && v < 18446744073709551616.0) || std::floor(v) != v)
        throw std::invalid_argument("index");
      out[i] = static_cast<unsigned long>(v) - 1;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

void Subsindex_Int(benchmark::State& state) {
  data2::core::ValueData const d(as_array(random_positions<int>()));
  for (auto _ : state) benchmark::DoNotOptimize(data2::core::subsindex(d, false));
  state.SetItemsProcessed(state.iterations() * kN);
}

void Loop_Int(benchmark::State& state) {
  std::vector<int> const in = random_positions<int>();
  for (auto _ : state) {
    std::vector<unsigned long> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      // Zero and negative values must be refused before the cast: 0 would wrap to the largest
      // unsigned long once 1 is subtracted.
      if (in[i] < 1) throw std::invalid_argument("index");
      out[i] = static_cast<unsigned long>(in[i]) - 1;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

// Argument: true elements per thousand.
void Subsindex_Mask(benchmark::State& state) {
  data2::core::ValueData const d(as_mask(random_mask(static_cast<unsigned>(state.range(0)))));
  for (auto _ : state) benchmark::DoNotOptimize(data2::core::subsindex(d, false));
  state.SetItemsProcessed(state.iterations() * kN);
}

void Loop_Mask(benchmark::State& state) {
  std::vector<bool> const bits = random_mask(static_cast<unsigned>(state.range(0)));
  // The bits are unpacked to one char each before timing starts, so the loop reads plain bytes.
  std::vector<char> const in(bits.begin(), bits.end());
  for (auto _ : state) {
    std::vector<unsigned long> out;
    // Room for the case where every element is true, so push_back never reallocates, even though a
    // sparse mask fills little of it.
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
      if (in[i]) out.push_back(i);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are the mask elements scanned, not the positions found, so rates for sparse and dense
  // masks compare directly.
  state.SetItemsProcessed(state.iterations() * kN);
}

}  // namespace

BENCHMARK(Subsindex_Double)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loop_Double)->Unit(benchmark::kMicrosecond);
BENCHMARK(Subsindex_Int)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loop_Int)->Unit(benchmark::kMicrosecond);
BENCHMARK(Subsindex_Mask)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loop_Mask)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
