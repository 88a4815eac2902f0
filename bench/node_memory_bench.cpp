// What parsed trees cost in memory: allocations per expression and bytes per
// node, over each corpus with every tree of a pass kept. The bytes are the
// heap's own account of what is in use (mallinfo2: whole chunks, headers
// included) and the whole chunks of the reader's node storage that the trees
// take, so rounding, headers and the unused ends of chunks count. The
// allocations are the calls of malloc, calloc and realloc, which this program
// counts in front of the C library's (operator new goes through malloc). A
// warm-up pass interns the corpus's names and numbers first, as a
// long-running process has.
#include <data2/core/expr.hpp>
#include <data2/core/parser.hpp>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "parser_corpus.hpp"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t k, std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(k, n);
}
void* realloc(void* p, std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
}

namespace {

using namespace data2::core;

// The nodes of a tree: its Exprs, and with them every VarEntry, Row and
// Argument, each of which is a node of the protocol too.
struct Nodes {
  std::size_t exprs = 0;
  std::size_t all = 0;
};

void count(Expr const& e, Nodes& n);

void count(Argument const& a, Nodes& n) {
  ++n.all;
  if (auto const* x = get_if<Expr>(&a)) count(*x, n);
}

// Recursion is fine here: the corpora's trees are shallow.
void count(Expr const& e, Nodes& n) {
  ++n.exprs;
  ++n.all;
  visit(
      [&](auto const& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, OpExpr>) {
          for (Expr const& x : v.operands()) count(x, n);
        } else if constexpr (std::is_same_v<T, VarExpr>) {
          for (VarEntry const& entry : v.entries()) {
            ++n.all;
            if (auto const& args = entry.arguments())
              for (Argument const& a : *args) count(a, n);
          }
        } else if constexpr (std::is_same_v<T, MatrixExpr>) {
          for (Row const& row : v.rows()) {
            ++n.all;
            for (Expr const& x : row.exprs()) count(x, n);
          }
        } else if constexpr (std::is_same_v<T, UnitBindExpr>) {
          count(v.expr(), n);
        }
      },
      e);
}

void BM_NodeMemory(benchmark::State& state, std::vector<std::string> const* texts) {
  for (auto const& t : *texts) benchmark::DoNotOptimize(parse_expr(t));
  std::vector<Expr> trees;
  trees.reserve(texts->size());
  double allocs = 0, bytes = 0;
  Nodes nodes;
  // The heap's bytes in use and the reader's node storage, in whole chunks.
  auto const in_use = [] { return mallinfo2().uordblks + detail::node_range_bytes(); };
  for (auto _ : state) {
    trees.clear();
    nodes = {};
    std::size_t const bytes_before = in_use();
    std::uint64_t const allocs_before = allocations.load(std::memory_order_relaxed);
    for (auto const& t : *texts) trees.push_back(parse_expr(t));
    allocs = static_cast<double>(allocations.load(std::memory_order_relaxed) - allocs_before);
    bytes = static_cast<double>(in_use() - bytes_before);
    for (Expr const& e : trees) count(e, nodes);
  }
  auto const per = [](double x, std::size_t n) {
    return benchmark::Counter(x / static_cast<double>(n));
  };
  state.counters["allocs/expr"] = per(allocs, texts->size());
  state.counters["bytes/node"] = per(bytes, nodes.all);
  state.counters["bytes/Expr"] = per(bytes, nodes.exprs);
  state.counters["nodes/expr"] = per(static_cast<double>(nodes.all), texts->size());
}

std::vector<std::string> const realistic = d2bench::parameter_corpus(4000);
std::vector<std::string> const arithmetic = d2bench::arithmetic_corpus(4000);

BENCHMARK_CAPTURE(BM_NodeMemory, realistic, &realistic)->Iterations(3);
BENCHMARK_CAPTURE(BM_NodeMemory, arithmetic, &arithmetic)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
