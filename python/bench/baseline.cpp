// The C++ side of the Python benchmark: the corpus of the parser benchmark,
// and the module's work (parse a corpus, convert a value) done in C++ loops
// of the same shape, timed inside the same process as the Python loops.
#include <data2/core/convert.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/value.hpp>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "parser_corpus.hpp"

namespace py = pybind11;

namespace {

// Keeps the optimiser from dropping a result it can see is unused.
template <class T>
void keep(T const& x) {
  asm volatile("" : : "r"(&x) : "memory");
}

// The fastest of `rounds` timed runs of f, in seconds.
template <class F>
double best_of(int rounds, F&& f) {
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < rounds; ++r) {
    auto const start = std::chrono::steady_clock::now();
    f();
    std::chrono::duration<double> const took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

PYBIND11_MODULE(data2core_baseline, m) {
  m.doc() = "C++ baseline loops for python/bench/bench.py.";
  m.def(
      "corpus", [](std::size_t count) { return d2bench::parameter_corpus(count); },
      py::arg("count"), "The parser benchmark's corpus of parameter expressions.");
  m.def(
      "parse_seconds",
      [](std::vector<std::string> const& texts, int rounds) {
        return best_of(rounds, [&] {
          for (auto const& text : texts) keep(data2::core::parse_expr(text));
        });
      },
      py::arg("texts"), py::arg("rounds"),
      "The fastest pass, in seconds, of parse_expr over every text.");
  m.def(
      "convert_seconds",
      [](data2::core::Value const& value, std::string const& unit, bool affine, int rounds) {
        units2::core::Expr const to{units2::core::ContextGetter(), units2::core::Factors(unit)};
        auto const mode =
            affine ? data2::core::linear_affine::AFFINE : data2::core::linear_affine::LINEAR;
        return best_of(rounds, [&] { keep(data2::core::convert(value, to, mode)); });
      },
      py::arg("value"), py::arg("unit"), py::arg("affine"), py::arg("rounds"),
      "The fastest convert() of value to unit, in seconds.");
}
