// The array library's indexer against a hand-written gather loop, on a
// 1000x1000 double array: a block of columns, a random list of positions,
// and a list of rows by a list of columns.
#include <benchmark/benchmark.h>

#include <lang/core/array.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/indexer.hpp>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <span>
#include <vector>

namespace {

namespace lc = lang::core;
constexpr unsigned long kN = 1000;

// Each element equals its own linear position, so a gathered value shows where it was read from.
// The array is static, which keeps the source pointers taken from it valid for the whole run.
lc::Array<double> const& source() {
  static lc::Array<double> const a = [] {
    lc::Array<double> s(lc::ArraySize{kN, kN});
    std::iota(s.begin(), s.end(), 0.0);
    return s;
  }();
  return a;
}

// Returns n random positions below `span`. They are drawn independently, so some may repeat, which
// is harmless for a gather. The generator is seeded anew in each call, so equal arguments give
// equal lists, and the separate benchmarks of one pattern walk the same positions.
std::shared_ptr<std::vector<unsigned long>> shuffled(unsigned long n, unsigned long span) {
  auto v = std::make_shared<std::vector<unsigned long>>(n);
  std::mt19937_64 rng(42);
  for (auto& p : *v) p = rng() % span;
  return v;
}

lc::Indexer columns_indexer() {
  lc::IndexerBuilder b(source().size());
  // Indices are appended one per dimension, rows first and then columns.
  b.append_(lc::CountingRange{kN});
  auto cols = std::make_shared<std::vector<unsigned long>>(kN / 2);
  std::iota(cols->begin(), cols->end(), 0ul);
  // The span does not own its elements, and `cols` goes out of scope on return, so the shared
  // pointer is handed over beside it.
  b.append_(cols, std::span<unsigned long const>(*cols));
  return b;
}

lc::Indexer list_indexer(std::shared_ptr<std::vector<unsigned long>> const& p) {
  lc::IndexerBuilder b(source().size());
  // With one index appended for the two-dimensional array, the entries are linear positions.
  b.append_(p, std::span<unsigned long const>(*p));
  return b;
}

lc::Indexer grid_indexer(std::shared_ptr<std::vector<unsigned long>> const& rows,
                         std::shared_ptr<std::vector<unsigned long>> const& cols) {
  // Selects each listed row in each listed column: 500 by 500 gives 250000 positions.
  lc::IndexerBuilder b(source().size());
  b.append_(rows, std::span<unsigned long const>(*rows));
  b.append_(cols, std::span<unsigned long const>(*cols));
  return b;
}

template <class Walk>
void run(benchmark::State& state, lc::Indexer const& ix, Walk walk) {
  // Sized once, before timing, for one element per position; the walks write without a bounds
  // check. Each walk receives the pointer by value and so starts again at the front.
  std::vector<double> out(ix.size().numElements());
  double const* src = source().begin();
  for (auto _ : state) {
    walk(ix, src, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counts elements rather than passes, so the rates of patterns with different sizes can be
  // compared.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}

void by_for_each(lc::Indexer const& ix, double const* src, double* out) {
  // The lambda captures `out` by reference, so the pointer advances from one position to the next
  // and the output follows the order of the visit.
  ix.for_each([&](unsigned long p) { *out++ = src[p]; });
}
void by_iterator(lc::Indexer const& ix, double const* src, double* out) {
  // The end iterator is fetched once, so the loop pays just for the comparison, the step and the
  // dereference.
  for (auto it = ix.begin(), e = ix.end(); it != e; ++it) *out++ = src[*it];
}

// Hand-written loops over the same positions.
void BM_Columns_Hand(benchmark::State& state) {
  std::vector<double> out(kN * kN / 2);
  double const* src = source().begin();
  for (auto _ : state) {
    double* o = out.data();
    for (unsigned long c = 0; c < kN / 2; ++c)
      for (unsigned long r = 0; r < kN; ++r) *o++ = src[r + c * kN];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
void BM_Columns_ForEach(benchmark::State& state) { run(state, columns_indexer(), by_for_each); }
void BM_Columns_Iterator(benchmark::State& state) { run(state, columns_indexer(), by_iterator); }

void BM_List_Hand(benchmark::State& state) {
  // Draws 100000 positions from the whole array, before timing starts.
  auto p = shuffled(100000, kN * kN);
  std::vector<double> out(p->size());
  double const* src = source().begin();
  for (auto _ : state) {
    for (std::size_t i = 0; i < p->size(); ++i) out[i] = src[(*p)[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
void BM_List_ForEach(benchmark::State& state) {
  // The temporaries last until the full expression ends, so the list and the indexer outlive the
  // run.
  run(state, list_indexer(shuffled(100000, kN * kN)), by_for_each);
}
void BM_List_Iterator(benchmark::State& state) {
  run(state, list_indexer(shuffled(100000, kN * kN)), by_iterator);
}

void BM_Grid_Hand(benchmark::State& state) {
  // Both calls have the same arguments, so the row list and the column list are equal.
  auto rows = shuffled(500, kN), cols = shuffled(500, kN);
  std::vector<double> out(rows->size() * cols->size());
  double const* src = source().begin();
  for (auto _ : state) {
    double* o = out.data();
    // Columns form the outer loop and rows the inner one, so the output is filled column by
    // column.
    for (unsigned long c : *cols)
      for (unsigned long r : *rows) *o++ = src[r + c * kN];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
void BM_Grid_ForEach(benchmark::State& state) {
  run(state, grid_indexer(shuffled(500, kN), shuffled(500, kN)), by_for_each);
}
void BM_Grid_Iterator(benchmark::State& state) {
  run(state, grid_indexer(shuffled(500, kN), shuffled(500, kN)), by_iterator);
}

BENCHMARK(BM_Columns_Hand);
BENCHMARK(BM_Columns_ForEach);
BENCHMARK(BM_Columns_Iterator);
BENCHMARK(BM_List_Hand);
BENCHMARK(BM_List_ForEach);
BENCHMARK(BM_List_Iterator);
BENCHMARK(BM_Grid_Hand);
BENCHMARK(BM_Grid_ForEach);
BENCHMARK(BM_Grid_Iterator);

}  // namespace

BENCHMARK_MAIN();
