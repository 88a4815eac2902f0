// Parse, release and print throughput over two corpora of parameter expressions, a
// realistic one and a plain arithmetic one, side by side in one process with
// a floor (a minimal precedence-climbing parser into a reused arena). Every
// reader runs the same loop over the same texts. After the runs the ratios
// are printed: library ÷ floor and 8 threads ÷ 1, the latter also for the
// floor; then library ÷ floor for each construct of the realistic corpus
// read alone.
//
// On a shared machine whose speed drifts over seconds, short repetitions in
// random order give steadier ratios, which are then taken from the medians:
//
//   parser_bench --benchmark_min_time=0.2 --benchmark_repetitions=15
//                --benchmark_enable_random_interleaving=true
//
// Steadier still is the paired run (paired/...): each iteration reads the
// corpus once with the library and once with the floor, in turns of order,
// and the median of the iterations' ratios is printed. Two passes in a row
// share the machine's state, so its drift cancels out; what remains moves the
// ratio by a few percent from one process to the next (each lays out its
// memory afresh), so take it from several runs:
//
//   for i in 1 2 3 4 5 6; do parser_bench --benchmark_filter=paired/; done
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parse_floor.hpp"
#include "parser_corpus.hpp"

namespace {

using namespace data2::core;

struct Corpus {
  std::string name;
  std::vector<std::string> texts;
  std::size_t bytes = 0;
};

std::vector<Corpus> const& corpora() {
  static std::vector<Corpus> const all = [] {
    std::vector<Corpus> c = {{"realistic", d2bench::parameter_corpus(4000)},
                             {"arithmetic", d2bench::arithmetic_corpus(4000)}};
    for (Corpus& k : c)
      for (auto const& t : k.texts) k.bytes += t.size();
    return c;
  }();
  return all;
}

// The constructs' corpora, each read alone by the library and the floor.
std::vector<Corpus> const& constructs() {
  static std::vector<Corpus> const all = [] {
    std::vector<Corpus> c;
    for (d2bench::Construct& k : d2bench::construct_corpora()) {
      c.push_back({k.name, std::move(k.texts)});
      for (auto const& t : c.back().texts) c.back().bytes += t.size();
    }
    return c;
  }();
  return all;
}

// One pass of parse and release over n texts.
using PassFn = std::size_t (*)(std::string const*, std::size_t);

// The library's and the floor's passes, which every run of them times.
std::size_t library_pass(std::string const* texts, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(parse_expr(texts[i]));
  return n;
}
std::size_t floor_pass(std::string const* texts, std::size_t n) {
  thread_local d2bench::FloorParser floor;  // each thread's own, its arena reused
  for (std::size_t i = 0; i < n; ++i) {
    benchmark::DoNotOptimize(floor.parse(texts[i]));
    benchmark::DoNotOptimize(floor.nodes().data());
  }
  return n;
}

void BM_Parse(benchmark::State& state, Corpus const* c) {
  (void)parse_expr(c->texts.front());
  for (auto _ : state) benchmark::DoNotOptimize(library_pass(c->texts.data(), c->texts.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->texts.size()));
}

void BM_Floor(benchmark::State& state, Corpus const* c) {
  for (auto _ : state) benchmark::DoNotOptimize(floor_pass(c->texts.data(), c->texts.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->texts.size()));
}

// One pass of a and one of b per iteration, the first of the two
// alternating; the counter is the median over the iterations of a's speed ÷
// b's.
void BM_Paired(benchmark::State& state, Corpus const* c, PassFn a, PassFn b) {
  auto const seconds = [c](PassFn pass) {
    auto const t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass(c->texts.data(), c->texts.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  seconds(a);
  seconds(b);
  std::vector<double> ratios;
  bool a_first = true;
  for (auto _ : state) {
    double ta, tb;
    if (a_first) {
      ta = seconds(a);
      tb = seconds(b);
    } else {
      tb = seconds(b);
      ta = seconds(a);
    }
    a_first = !a_first;
    ratios.push_back(tb / ta);
  }
  auto const mid = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
  std::nth_element(ratios.begin(), mid, ratios.end());
  state.counters["ratio"] = ratios.empty() ? 0.0 : *mid;
}

// As parse, but every tree of a pass is kept, as a loader of many
// parameters keeps them: nodes then come from fresh memory instead of the
// blocks the previous tree just released. The release is not timed.
void BM_ParseKeep(benchmark::State& state, Corpus const* c) {
  std::vector<Expr> trees;
  trees.reserve(c->texts.size());
  for (auto _ : state) {
    for (auto const& text : c->texts) trees.push_back(parse_expr(text));
    state.PauseTiming();
    trees.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c->bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->texts.size()));
}

// The release of a pass's trees, kept as in parse_keep: only the release is
// timed, so the teardown of trees whose blocks came from fresh memory shows.
void BM_Destroy(benchmark::State& state, Corpus const* c) {
  std::vector<Expr> trees;
  trees.reserve(c->texts.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (auto const& text : c->texts) trees.push_back(parse_expr(text));
    state.ResumeTiming();
    trees.clear();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c->texts.size()));
}

void BM_Print(benchmark::State& state, Corpus const* c) {
  std::vector<Expr> trees;
  for (auto const& text : c->texts) trees.push_back(parse_expr(text));
  std::ostringstream os;
  for (auto const& t : trees) os << t;
  std::size_t const bytes = os.str().size();
  for (auto _ : state) {
    os.str(std::string());
    for (auto const& t : trees) os << t;
    benchmark::DoNotOptimize(os.tellp());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * trees.size()));
}

// The console output, and each run's bytes per second kept by name (the
// median where repetitions were asked for).
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(std::vector<Run> const& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (Run const& r : runs) {
      if (!r.aggregate_name.empty() && r.aggregate_name != "median") continue;
      auto const it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[r.run_name.function_name + threads(r)] = it->second.value;
      auto const ratio = r.counters.find("ratio");
      if (ratio != r.counters.end()) paired[r.run_name.function_name] = ratio->second.value;
    }
  }
  static std::string threads(Run const& r) { return "@" + std::to_string(r.threads); }
  std::map<std::string, double> rates;
  std::map<std::string, double> paired;  // the median ratio of each paired run, by name
};

void print_ratios(Reporter const& rep) {
  auto rate = [&](std::string const& name, int threads) {
    auto const it = rep.rates.find(name + "@" + std::to_string(threads));
    return it == rep.rates.end() ? 0.0 : it->second;
  };
  auto ratio = [](double a, double b) {
    std::ostringstream os;
    if (a > 0 && b > 0)
      os << std::fixed << std::setprecision(2) << a / b;
    else
      os << "-";
    return os.str();
  };
  std::cout << "\nratios of bytes per second, from this run:\n";
  for (Corpus const& c : corpora()) {
    double const lib1 = rate("parse/" + c.name, 1), lib8 = rate("parse/" + c.name, 8);
    double const floor1 = rate("floor/" + c.name, 1), floor8 = rate("floor/" + c.name, 8);
    auto const paired = rep.paired.find("paired/" + c.name);
    std::cout << "  " << c.name << ": library / floor " << ratio(lib1, floor1) << " (paired "
              << ratio(paired == rep.paired.end() ? 0.0 : paired->second, 1) << "), 8 threads / 1 "
              << ratio(lib8, lib1) << " (floor " << ratio(floor8, floor1) << ")\n";
  }
  std::cout << "  constructs, library / floor:";
  for (Corpus const& c : constructs())
    std::cout << " " << c.name << " "
              << ratio(rate("parse/construct/" + c.name, 1), rate("floor/construct/" + c.name, 1));
  std::cout << "\n";
}

// The floor must read every text, or its figure would flatter it.
void check_floor(Corpus const& c) {
  d2bench::FloorParser floor;
  for (auto const& t : c.texts)
    if (!floor.parse(t)) {
      std::fprintf(stderr, "the floor does not read: %s\n", t.c_str());
      std::exit(2);
    }
}

void register_all() {
  for (Corpus const& c : corpora()) {
    check_floor(c);
    benchmark::RegisterBenchmark(("parse/" + c.name).c_str(), BM_Parse, &c)
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime();
    // The floor shares nothing between threads: its 8 ÷ 1 is what the
    // machine allows at the moment, beside the library's.
    benchmark::RegisterBenchmark(("floor/" + c.name).c_str(), BM_Floor, &c)
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("paired/" + c.name).c_str(), BM_Paired, &c, &library_pass,
                                 &floor_pass)
        ->UseRealTime();
  }
  for (Corpus const& c : constructs()) {
    check_floor(c);
    benchmark::RegisterBenchmark(("parse/construct/" + c.name).c_str(), BM_Parse, &c)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("floor/construct/" + c.name).c_str(), BM_Floor, &c)
        ->UseRealTime();
  }
  Corpus const* realistic = &corpora().front();
  benchmark::RegisterBenchmark("parse_keep/realistic", BM_ParseKeep, realistic);
  for (Corpus const& c : corpora())
    benchmark::RegisterBenchmark(("destroy/" + c.name).c_str(), BM_Destroy, &c);
  benchmark::RegisterBenchmark("print/realistic", BM_Print, realistic);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_all();
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}
