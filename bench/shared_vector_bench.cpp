// Appending and copying: the shared vector against std::vector and against the
// bare cost of one atomic count change.
#include <benchmark/benchmark.h>
#include <data2/core/shared_vector.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

template <std::size_t Bytes>
struct Pod {
  std::int64_t words[Bytes / 8];
};
static_assert(sizeof(Pod<8>) == 8 && sizeof(Pod<40>) == 40);

constexpr std::int64_t kElements = 1'000'000;

template <class V, std::size_t Bytes>
void BM_PushBack(benchmark::State& state) {
  for (auto _ : state) {
    V v;
    for (std::int64_t i = 0; i < kElements; ++i) v.push_back(Pod<Bytes>{{i}});
    benchmark::DoNotOptimize(v.begin());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PushBack<std::vector<Pod<8>>, 8>)->Name("push_back/std::vector/8B");
BENCHMARK(BM_PushBack<dorn::SharedVector<Pod<8>>, 8>)->Name("push_back/SharedVector/8B");
BENCHMARK(BM_PushBack<std::vector<Pod<40>>, 40>)->Name("push_back/std::vector/40B");
BENCHMARK(BM_PushBack<dorn::SharedVector<Pod<40>>, 40>)->Name("push_back/SharedVector/40B");

// Copy and release of a vector: one pointer copy, one increment, one decrement.
void BM_CopyRelease(benchmark::State& state) {
  dorn::SharedVector<Pod<40>> const v(100);
  for (auto _ : state) {
    dorn::SharedVector<Pod<40>> copy = v;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyRelease)->Name("copy+release/SharedVector");

// The floor: the same two atomic read-modify-writes on a bare counter.
void BM_AtomicPair(benchmark::State& state) {
  std::atomic<std::int64_t> count{1};
  for (auto _ : state) {
    count.fetch_add(1);
    benchmark::DoNotOptimize(count);
    count.fetch_sub(1);
  }
}
BENCHMARK(BM_AtomicPair)->Name("copy+release/atomic increment+decrement");

}  // namespace

BENCHMARK_MAIN();
