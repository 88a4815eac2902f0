// Appending and copying: the shared vector against std::vector and against the
// bare cost of one atomic count change.
//
// Appending 1e6 elements one at a time, with no reserve, runs in two passes of
// one process. The first ("cold") takes the heap as the allocator runs it by
// default, as in a fresh process: the big blocks of the last doublings come
// from the kernel and go back to it, so every round faults their pages in
// anew. Then the heap is told to keep what it maps and is touched once, and the
// second pass ("warm") runs the same loops on a heap that stays mapped, as in a
// long-running process. The "presized" loops append into a block that already
// has room, on both sides, so they show the cost of one push alone.
//
// Both passes print their own table; with --benchmark_out only the second pass
// stays in the file, so take JSON from --benchmark_format=json instead.
#include <benchmark/benchmark.h>
#include <data2/core/shared_vector.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// The same appends into a block with room for all of them: the vector is
// filled once and emptied before each round, which keeps its block on both
// sides (a private shared vector keeps its block when erased).
template <class V, std::size_t Bytes>
void BM_PushBackPresized(benchmark::State& state) {
  V v;
  v.resize(kElements);
  for (auto _ : state) {
    v.clear();
    for (std::int64_t i = 0; i < kElements; ++i) v.push_back(Pod<Bytes>{{i}});
    benchmark::DoNotOptimize(v.begin());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

// Registered with the pass's name; each pair runs side by side.
void register_push_back(char const* pass) {
  std::string const p = std::string("push_back/") + pass;
  benchmark::RegisterBenchmark((p + "/std::vector/8B").c_str(),
                               BM_PushBack<std::vector<Pod<8>>, 8>);
  benchmark::RegisterBenchmark((p + "/SharedVector/8B").c_str(),
                               BM_PushBack<dorn::SharedVector<Pod<8>>, 8>);
  benchmark::RegisterBenchmark((p + "/std::vector/40B").c_str(),
                               BM_PushBack<std::vector<Pod<40>>, 40>);
  benchmark::RegisterBenchmark((p + "/SharedVector/40B").c_str(),
                               BM_PushBack<dorn::SharedVector<Pod<40>>, 40>);
}

void register_presized() {
  benchmark::RegisterBenchmark("push_back/presized/std::vector/8B",
                               BM_PushBackPresized<std::vector<Pod<8>>, 8>);
  benchmark::RegisterBenchmark("push_back/presized/SharedVector/8B",
                               BM_PushBackPresized<dorn::SharedVector<Pod<8>>, 8>);
  benchmark::RegisterBenchmark("push_back/presized/std::vector/40B",
                               BM_PushBackPresized<std::vector<Pod<40>>, 40>);
  benchmark::RegisterBenchmark("push_back/presized/SharedVector/40B",
                               BM_PushBackPresized<dorn::SharedVector<Pod<40>>, 40>);
}

// Copy and release of a vector: one pointer copy, one increment, one decrement.
void BM_CopyRelease(benchmark::State& state) {
  dorn::SharedVector<Pod<40>> const v(100);
  for (auto _ : state) {
    dorn::SharedVector<Pod<40>> copy = v;
    benchmark::DoNotOptimize(copy);
  }
}

// The floor: the same two atomic read-modify-writes on a bare counter.
void BM_AtomicPair(benchmark::State& state) {
  std::atomic<std::int64_t> count{1};
  for (auto _ : state) {
    count.fetch_add(1);
    benchmark::DoNotOptimize(count);
    count.fetch_sub(1);
  }
}

// From here on the heap keeps everything it maps: no block is served by a
// mapping of its own, the top is never given back, and every growth of the
// heap takes 256 MiB more at once. Those pages are touched once now, so that
// neither side pays for their first fault. False where the allocator has no
// such settings.
bool warm_heap() {
#ifdef __GLIBC__
  if (mallopt(M_MMAP_MAX, 0) != 1 || mallopt(M_TRIM_THRESHOLD, 0x7fffffff) != 1 ||
      mallopt(M_TOP_PAD, 256 << 20) != 1)
    return false;
  std::size_t const bytes = std::size_t{256} << 20;
  void* touch = std::malloc(bytes);
  if (!touch) return false;
  std::memset(touch, 1, bytes);
  benchmark::DoNotOptimize(touch);
  std::free(touch);
  return true;
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // One reporter for both passes. The library's own default one does not
  // survive a first run, and it is never freed: the library keeps it.
  benchmark::BenchmarkReporter* const reporter = benchmark::CreateDefaultDisplayReporter();

  register_push_back("cold");
  register_presized();
  benchmark::RegisterBenchmark("copy+release/SharedVector", BM_CopyRelease);
  benchmark::RegisterBenchmark("copy+release/atomic increment+decrement", BM_AtomicPair);
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::ClearRegisteredBenchmarks();

  if (!warm_heap()) return 1;
  register_push_back("warm");
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return 0;
}
