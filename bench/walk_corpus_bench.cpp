// The protocol walks over many small trees, as most real trees are: hash
// (first and cached), equality of equal and of unequal trees, comparison,
// equality ignoring annotation, fingerprint, printing and annotation
// stripping of every tree of the parser's two corpora, one pass of the
// corpus per iteration. Each pair of equal trees was parsed separately, the
// second tree on another thread, so that nothing is shared between them and
// every walk goes to the leaves: a thread's reader shares the list of a
// plain name among the trees it reads.
// The source uses the public interface only, so that the same file can be
// built against another build of the library and run beside this one.
#include <data2/core/expr.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "parser_corpus.hpp"

namespace {

using namespace data2::core;

struct Trees {
  std::vector<std::string> texts;
  std::vector<Expr> a, b;  // b[i] is a[i] parsed again
};

std::vector<Expr> parse_all(std::vector<std::string> const& texts) {
  std::vector<Expr> out;
  out.reserve(texts.size());
  for (auto const& t : texts) out.push_back(parse_expr(t));
  return out;
}

Trees make(std::vector<std::string> texts) {
  Trees t;
  t.texts = std::move(texts);
  t.a = parse_all(t.texts);
  std::thread([&t] { t.b = parse_all(t.texts); }).join();
  for (std::size_t i = 0; i < t.a.size(); ++i) {
    hash_value(t.a[i]);
    hash_value(t.b[i]);
  }
  return t;
}

Trees const& realistic() {
  static Trees const t = make(d2bench::parameter_corpus(4000));
  return t;
}
Trees const& arithmetic() {
  static Trees const t = make(d2bench::arithmetic_corpus(4000));
  return t;
}

void items(benchmark::State& state, Trees const& t) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.a.size()));
}

// The first hash of freshly parsed trees; the parse and the release are not timed.
void BM_HashFirst(benchmark::State& state, Trees const* t) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Expr> fresh = parse_all(t->texts);
    state.ResumeTiming();
    for (Expr const& e : fresh) benchmark::DoNotOptimize(hash_value(e));
    state.PauseTiming();
    fresh.clear();
    state.ResumeTiming();
  }
  items(state, *t);
}

void BM_HashCached(benchmark::State& state, Trees const* t) {
  for (auto _ : state)
    for (Expr const& e : t->a) benchmark::DoNotOptimize(hash_value(e));
  items(state, *t);
}

// Op on each tree of a and the tree Next places further on in b: 0 pairs
// separately parsed twins, 1 each tree with the next one of the corpus, which
// is mostly told apart at the root.
template <std::size_t Next, class Op>
void BM_Pairs(benchmark::State& state, Trees const* t) {
  std::size_t const n = t->a.size();
  for (auto _ : state)
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t const j = i + Next < n ? i + Next : i + Next - n;
      benchmark::DoNotOptimize(Op{}(t->a[i], t->b[j]));
    }
  items(state, *t);
}

struct Equal {
  bool operator()(Expr const& x, Expr const& y) const { return x == y; }
};
struct Compare {
  std::uint8_t operator()(Expr const& x, Expr const& y) const { return compare(x, y); }
};
struct EqualIgnoreAnnotation {
  bool operator()(Expr const& x, Expr const& y) const { return equal_ignore_annotation(x, y); }
};

void BM_Fingerprint(benchmark::State& state, Trees const* t) {
  std::uint64_t bytes = 0;
  Sink sink = [&](char const*, unsigned long n) { bytes += n; };
  for (auto _ : state) {
    for (Expr const& e : t->a) incorporate_data(sink, e);
    benchmark::DoNotOptimize(bytes);
  }
  items(state, *t);
}

void BM_Print(benchmark::State& state, Trees const* t) {
  for (auto _ : state)
    for (Expr const& e : t->a) benchmark::DoNotOptimize(to_string(e));
  items(state, *t);
}

// A copy of each tree is stripped: its storage is made private on the way,
// and released after.
void BM_Strip(benchmark::State& state, Trees const* t) {
  for (auto _ : state)
    for (Expr const& e : t->a) {
      Expr c = e;
      strip_annotation_inplace(c);
      benchmark::DoNotOptimize(c);
    }
  items(state, *t);
}

void register_all() {
  struct Named {
    char const* name;
    Trees const* trees;
  };
  Named const corpora[] = {{"realistic", &realistic()}, {"arithmetic", &arithmetic()}};
  struct Op {
    char const* name;
    void (*run)(benchmark::State&, Trees const*);
  };
  Op const ops[] = {{"hash_first", BM_HashFirst},
                    {"hash_cached", BM_HashCached},
                    {"equal", BM_Pairs<0, Equal>},
                    {"unequal", BM_Pairs<1, Equal>},
                    {"compare", BM_Pairs<0, Compare>},
                    {"compare_unequal", BM_Pairs<1, Compare>},
                    {"equal_ignore_annotation", BM_Pairs<0, EqualIgnoreAnnotation>},
                    {"fingerprint", BM_Fingerprint},
                    {"print", BM_Print},
                    {"strip", BM_Strip}};
  for (Op const& op : ops)
    for (Named const& c : corpora)
      benchmark::RegisterBenchmark((std::string(op.name) + "/" + c.name).c_str(), op.run, c.trees)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
