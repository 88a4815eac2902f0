// Hash, equality, comparison, equality ignoring annotation, fingerprint,
// printing, annotation stripping and destruction of large expression trees:
// the first hash_value walks the tree and fills every cache, later calls read
// the root's cache; equality of two equal trees built separately walks both,
// while trees whose hashes differ are told apart at the root. The source uses
// the public interface only, so that it can be built against another build
// of the library and run beside this one.
#include <data2/core/expr.hpp>
#include <data2/core/printer.hpp>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace data2::core;

dorn::ZelId zid(char const* t) {
  return dorn::detail::ZelIdCheck{}(t, std::char_traits<char>::length(t));
}

// A tree of about `nodes` Expr nodes, mixing operators, calls, matrices and
// leaves; `seed` varies one leaf so that trees can be made unequal.
Expr build(long nodes, long seed) {
  if (nodes <= 1) {
    char const digit[1] = {static_cast<char>('0' + seed % 10)};
    return Expr(dorn::detail::NumberStringCheck{}(digit, 1));
  }
  long rest = nodes - 1;
  Expr l = build(rest / 2, seed), r = build(rest - rest / 2, seed + 1);
  switch (nodes % 3) {
    case 0:
      return Expr(OpExpr(op::ADD, l, r));
    case 1:
      return Expr(VarExpr(VarEntry(zid("f"), Argument(l), Argument(r))));
    default:
      return Expr(MatrixExpr(Row(l), Row(r)));
  }
}

constexpr long kNodes = 100000;

void BM_HashFirstCall(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Expr e = build(state.range(0), 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(hash_value(e));
    state.PauseTiming();
    e = Expr();  // release outside the timed region
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HashFirstCall)->Arg(1000)->Arg(10000)->Arg(kNodes)->Unit(benchmark::kMicrosecond);

void BM_HashLaterCall(benchmark::State& state) {
  Expr e = build(kNodes, 0);
  hash_value(e);
  for (auto _ : state) benchmark::DoNotOptimize(hash_value(e));
}
BENCHMARK(BM_HashLaterCall)->Unit(benchmark::kMicrosecond);

void BM_EqualSeparatelyBuilt(benchmark::State& state) {
  Expr a = build(state.range(0), 0), b = build(state.range(0), 0);
  hash_value(a);
  hash_value(b);
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualSeparatelyBuilt)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(kNodes)
    ->Unit(benchmark::kMicrosecond);

void BM_UnequalDifferentHashes(benchmark::State& state) {
  Expr a = build(kNodes, 0), b = build(kNodes, 1);
  hash_value(a);
  hash_value(b);
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_UnequalDifferentHashes)->Unit(benchmark::kMicrosecond);

void BM_CompareSeparatelyBuilt(benchmark::State& state) {
  Expr a = build(kNodes, 0), b = build(kNodes, 0);
  for (auto _ : state) benchmark::DoNotOptimize(compare(a, b));
}
BENCHMARK(BM_CompareSeparatelyBuilt)->Unit(benchmark::kMicrosecond);

void BM_EqualIgnoreAnnotation(benchmark::State& state) {
  Expr a = build(kNodes, 0), b = build(kNodes, 0);
  for (auto _ : state) benchmark::DoNotOptimize(equal_ignore_annotation(a, b));
}
BENCHMARK(BM_EqualIgnoreAnnotation)->Unit(benchmark::kMicrosecond);

void BM_Fingerprint(benchmark::State& state) {
  Expr a = build(kNodes, 0);
  std::size_t bytes = 0;
  Sink sink = [&](char const*, unsigned long n) { bytes += n; };
  for (auto _ : state) incorporate_data(sink, a);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMicrosecond);

void BM_Print(benchmark::State& state) {
  Expr a = build(kNodes, 0);
  for (auto _ : state) benchmark::DoNotOptimize(to_string(a));
}
BENCHMARK(BM_Print)->Unit(benchmark::kMicrosecond);

// Stripping a tree that nothing else holds; building and releasing it are not timed.
void BM_Strip(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Expr e = build(kNodes, 0);
    state.ResumeTiming();
    strip_annotation_inplace(e);
    state.PauseTiming();
    e = Expr();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Strip)->Unit(benchmark::kMicrosecond);

// The release of the last reference to a tree, timed alone.
void BM_Destroy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Expr e = build(kNodes, 0);
    state.ResumeTiming();
    e = Expr();
  }
}
BENCHMARK(BM_Destroy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
