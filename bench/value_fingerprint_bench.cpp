// Fingerprint and hash of value data: incorporate_data of 1e6 doubles and
// ints into a sink that appends to a string, beside a plain loop that writes
// the same canonical big-endian bytes straight into a string.
#include <data2/core/value.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

namespace lc = lang::core;
constexpr unsigned long kN = 1'000'000;

// Repeats the whole numbers -500 to 499. The remainder is cast to T before the subtraction: i = 0
// gives -500, where unsigned arithmetic would wrap.
template <class T>
lc::Array<T> sample() {
  lc::Array<T> a(lc::ArraySize{kN, 1});
  T* p = a.x();
  for (unsigned long i = 0; i < kN; ++i) p[i] = static_cast<T>(i % 1000) - static_cast<T>(500);
  return a;
}

template <class T>
void Fingerprint(benchmark::State& state) {
  data2::core::ValueData const d(sample<T>());
  std::string out;
  // The sink holds a reference to out, so out must outlive it. Each pass clears the string first;
  // otherwise the bytes of all iterations would pile up.
  data2::core::Sink sink = [&](char const* p, unsigned long n) { out.append(p, n); };
  for (auto _ : state) {
    out.clear();
    incorporate_data(sink, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

void Loop_Double(benchmark::State& state) {
  lc::Array<double> const a = sample<double>();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : a) {
      // NaNs can differ in their bits, so each is replaced by one fixed NaN before the bytes are
      // taken.
      if (std::isnan(v)) v = NAN;
      // Negative zero compares equal to 0 and becomes positive zero here, so the two equal values
      // give the same bytes.
      if (v == 0) v = 0.0;
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      char b[8];
      // Shifting takes the highest byte first whatever the byte order of the machine: k = 0 shifts
      // by 56, k = 7 by 0.
      for (int k = 0; k < 8; ++k) b[k] = static_cast<char>(bits >> (56 - 8 * k));
      out.append(b, 8);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

void Loop_Int(benchmark::State& state) {
  lc::Array<int> const a = sample<int>();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (int v : a) {
      // The unsigned conversion is modulo 2^32, so -500 becomes 0xFFFFFE0C and is written as FF FF
      // FE 0C.
      auto const u = static_cast<std::uint32_t>(v);
      char b[4];
      for (int k = 0; k < 4; ++k) b[k] = static_cast<char>(u >> (24 - 8 * k));
      out.append(b, 4);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kN);
}

void Hash_Double(benchmark::State& state) {
  data2::core::ValueData const d(sample<double>());
  for (auto _ : state) benchmark::DoNotOptimize(hash_value(d));
  state.SetItemsProcessed(state.iterations() * kN);
}

}  // namespace

BENCHMARK(Fingerprint<double>)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loop_Double)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fingerprint<int>)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loop_Int)->Unit(benchmark::kMicrosecond);
BENCHMARK(Hash_Double)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
