// Hash, equality, compare and fingerprint of a constant-expression tree of
// about 1e5 nodes that mixes the constant, type, size and unit families.
#include <data2/core.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using namespace data2::core;
using E = ConstantExpr;

// Picks the leaf's family from k % 3 and its value from k. The remainder by 251 keeps the argument
// index within a uint8_t: k = 300 gives family 0 and index 49. Such indices repeat for large k, so
// leaves with different numbers can be equal.
E leaf(unsigned k) {
  if (k % 3 == 0) return ArgValue(ArgSpec(ArgIndex(static_cast<std::uint8_t>(k % 251))));
  if (k % 3 == 1) return lang::core::Constant(static_cast<double>(k));
  return lang::core::UniformArray(lang::core::ScalarConstant(static_cast<int>(k)),
                                  lang::core::ArraySize{2, 2});
}

// A balanced tree whose inner levels cycle through the families; `odd`
// changes one leaf, deep down, so that two trees differ in a single place.
E build(int depth, unsigned& k, unsigned odd) {
  if (depth == 0) {
    unsigned const n = k++;
    // The shift by 1000003 leaves remainder 1 modulo 3, so the odd leaf moves to the next family
    // as well as changing its value. Leaf 12345 would be argument index 46; as 1012348 it becomes
    // a double constant.
    return leaf(n == odd ? n + 1000003u : n);
  }
  // Two separate statements fix the order: the left subtree takes its leaf numbers from k before
  // the right one does. Both trees of a comparison are therefore numbered alike.
  E l = build(depth - 1, k, odd);
  E r = build(depth - 1, k, odd);
  switch (depth % 5) {
    case 0:
      return Replace(l, r, leaf(depth));
    case 1:
      return E::Op(lang::core::op::ADD, {l, r});
    case 2: {
      // The left subtree becomes the size inside a type, and the result reaches it only through
      // the unit of that type, so a walk has to pass through all the families to get there.
      TypeExpr const t = TypeCtor(ConcreteDataType(lang::core::type::DOUBLE), SizeExpr(l),
                                  UnitPower(UnitOf(TypeExpr(ArgSpec(ArgIndex(1)))), leaf(2)));
      return ConvertUnit(UnitOf(t), TimeUnit(), r);
    }
    case 3:
      return E::Conditional({l, r, leaf(depth)});
    default:
      return ColonLength(l, std::nullopt, r);
  }
}

// 2^16 leaves and as many inner nodes and their parts: about 1.5e5 nodes.
E tree(unsigned odd = ~0u) {
  // Leaves are numbered 0 to 65535 across both halves, so the default `odd` of ~0u matches none of
  // them.
  unsigned k = 0;
  return E::Op(lang::core::op::MUL, {build(15, k, odd), build(15, k, odd)});
}

void BM_FirstHash(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs a new tree, so that the timed call is the first hash_value made on it.
    E const t = tree();
    state.ResumeTiming();
    benchmark::DoNotOptimize(hash_value(t));
    state.PauseTiming();
    { E const gone = t; }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstHash)->Unit(benchmark::kMicrosecond);

void BM_LaterHash(benchmark::State& state) {
  E const t = tree();
  hash_value(t);
  for (auto _ : state) benchmark::DoNotOptimize(hash_value(t));
}
BENCHMARK(BM_LaterHash);

void BM_EqualSeparateTrees(benchmark::State& state) {
  E const a = tree(), b = tree();
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualSeparateTrees)->Unit(benchmark::kMicrosecond);

void BM_EqualUnequalTrees(benchmark::State& state) {
  E const a = tree(), b = tree(12345);
  // Guards the premise of the benchmark, and also runs one full comparison before the timed loop
  // starts.
  if (a == b) state.SkipWithError("trees should differ");
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualUnequalTrees);

void BM_CompareSeparateTrees(benchmark::State& state) {
  E const a = tree(), b = tree();
  for (auto _ : state) benchmark::DoNotOptimize(compare(a, b));
}
BENCHMARK(BM_CompareSeparateTrees)->Unit(benchmark::kMicrosecond);

void BM_CompareCopies(benchmark::State& state) {
  E const a = tree(), b = a;
  for (auto _ : state) benchmark::DoNotOptimize(compare(a, b));
}
BENCHMARK(BM_CompareCopies);

void BM_Fingerprint(benchmark::State& state) {
  E const t = tree();
  std::uint64_t bytes = 0;
  // The sink just adds up lengths, so the time is that of walking the tree and producing the
  // bytes. The total keeps growing across iterations.
  Sink sink = [&](char const*, unsigned long n) { bytes += n; };
  for (auto _ : state) {
    incorporate_data(sink, t);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
