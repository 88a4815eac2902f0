// Parse and print throughput over a corpus of realistic parameter expressions.
// Bytes/s and items/s are reported per thread-run; compare the 1-thread and
// 8-thread rows of one run for scaling.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "parser_corpus.hpp"

namespace {

using namespace data2::core;

std::vector<std::string> const& corpus() {
  static std::vector<std::string> const c = d2bench::parameter_corpus(4000);
  return c;
}

std::size_t corpus_bytes() {
  std::size_t n = 0;
  for (auto const& s : corpus()) n += s.size();
  return n;
}

void BM_Parse(benchmark::State& state) {
  auto const& c = corpus();
  (void)parse_expr(c.front());
  for (auto _ : state) {
    for (auto const& text : c) benchmark::DoNotOptimize(parse_expr(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.size()));
}
BENCHMARK(BM_Parse)->Threads(1)->Threads(8)->UseRealTime();

// As BM_Parse, but every tree of a pass is kept, as a loader of many
// parameters keeps them: nodes then come from fresh memory instead of the
// blocks the previous tree just released. The release is not timed.
void BM_ParseKeep(benchmark::State& state) {
  auto const& c = corpus();
  std::vector<Expr> trees;
  trees.reserve(c.size());
  for (auto _ : state) {
    for (auto const& text : c) trees.push_back(parse_expr(text));
    state.PauseTiming();
    trees.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.size()));
}
BENCHMARK(BM_ParseKeep);

void BM_Print(benchmark::State& state) {
  std::vector<Expr> trees;
  for (auto const& text : corpus()) trees.push_back(parse_expr(text));
  std::ostringstream os;
  std::size_t bytes = 0;
  for (auto const& t : trees) os << t;
  bytes = os.str().size();
  for (auto _ : state) {
    os.str(std::string());
    for (auto const& t : trees) os << t;
    benchmark::DoNotOptimize(os.tellp());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
}
BENCHMARK(BM_Print);

}  // namespace

BENCHMARK_MAIN();
