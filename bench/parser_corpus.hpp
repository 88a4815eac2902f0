// Two seeded corpora of parameter expressions: a realistic one (arithmetic
// with numbers and names, calls with arguments, dotted references, matrices,
// unit bindings, ranges, comparisons and strings), and a plain arithmetic one
// (numbers, names, + - * / ^, negation, parentheses and one-argument calls)
// that any small expression parser can read.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace d2bench {

// Joins texts by appending, which the optimiser reads without false alarms.
template <class... Parts>
std::string cat(Parts const&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

// The realistic corpus's words.
inline char const* const kNames[] = {"Kp",   "Ki",  "gain", "Ts", "tau", "omega_n", "zeta",
                                     "mass", "len", "k1",   "k2", "x0",  "offset",  "N"};
inline char const* const kFields[] = {"value", "min", "max", "data", "Kp", "param"};
inline char const* const kNumbers[] = {"1", "2", "0.5", "1e-3", "3.14159", "10", "100", "0.01"};
inline char const* const kUnits[] = {"m", "m/s", "kg", "s", "rad/s", "N*m", "1/s"};

inline std::vector<std::string> parameter_corpus(std::size_t count, unsigned seed = 7) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto name = [&] { return std::string(kNames[pick(14)]); };
  auto number = [&] { return std::string(kNumbers[pick(8)]); };
  std::function<std::string(int)> term = [&](int depth) -> std::string {
    switch (depth <= 0 ? pick(3) : pick(10)) {
      case 0:
        return number();
      case 1:
        return name();
      case 2:
        return cat(name(), ".", kFields[pick(6)]);
      case 3:
        return cat(name(), "(", term(depth - 1), ", ", term(depth - 1), ")");
      case 4:
        return cat("(", term(depth - 1), " + ", term(depth - 1), ")");
      case 5:
        return cat(term(depth - 1), " * ", term(depth - 1));
      case 6:
        return cat(term(depth - 1), "^2");
      case 7:
        return cat("-", term(depth - 1));
      case 8:
        return cat("[", number(), ", ", term(depth - 1), "; ", term(depth - 1), ", ", number(),
                   "]");
      default:
        return cat(term(depth - 1), " / ", term(depth - 1));
    }
  };
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    switch (pick(8)) {
      case 0:
        out.push_back(cat("{", term(2), ", '", kUnits[pick(7)], "'}"));
        break;
      case 1:
        out.push_back(cat(name(), "(1:", name(), ", end)"));
        break;
      case 2:
        out.push_back(cat(term(2), " > ", number(), " && ", name(), ".enabled"));
        break;
      case 3:
        out.push_back(cat("'", std::string(kNames[pick(14)]), "_mode'"));
        break;
      case 4:
        out.push_back(cat(number(), ":", number(), ":", name()));
        break;
      default:
        out.push_back(term(3));
    }
  }
  return out;
}

// One corpus per construct of the realistic corpus, of `count` texts each
// over its words, to show which constructs the reader is slow at. Texts of
// one shape let the branches predict well, so these corpora read faster than
// a mixed one: compare their figures with each other's, not with the
// corpora's.
struct Construct {
  std::string name;
  std::vector<std::string> texts;
};
inline std::vector<Construct> construct_corpora(std::size_t count = 2000, unsigned seed = 13) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto name = [&] { return std::string(kNames[pick(14)]); };
  auto number = [&] { return std::string(kNumbers[pick(8)]); };
  auto product = [&] { return cat(name(), pick(2) ? " * " : " + ", number()); };
  std::vector<std::pair<char const*, std::function<std::string()>>> const shapes = {
      {"number", number},
      {"name", name},
      {"operators", [&] { return cat(name(), " + ", number(), " * ", name(), " / ", number()); }},
      {"parentheses", [&] { return cat("(", product(), ") * (", product(), ")"); }},
      {"prefix", [&] { return cat("-", name(), "^2 + -", number()); }},
      {"call", [&] { return cat(name(), "(", name(), ", ", number(), ")"); }},
      {"field", [&] { return cat(name(), ".", kFields[pick(6)]); }},
      {"range", [&] { return cat(number(), ":", number(), ":", name()); }},
      {"logic", [&] { return cat(name(), " > ", number(), " && ", name(), ".enabled"); }},
      {"matrix",
       [&] { return cat("[", number(), ", ", name(), "; ", name(), ", ", number(), "]"); }},
      {"unit", [&] { return cat("{", product(), ", '", kUnits[pick(7)], "'}"); }},
      {"string", [&] { return cat("'", name(), "_mode'"); }},
  };
  std::vector<Construct> out;
  for (auto const& [shape, make] : shapes) {
    Construct c{shape, {}};
    c.texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) c.texts.push_back(make());
    out.push_back(std::move(c));
  }
  return out;
}

inline std::vector<std::string> arithmetic_corpus(std::size_t count, unsigned seed = 11) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static char const* const names[] = {"x", "y", "t", "Kp", "gain", "omega", "tau", "k2"};
  static char const* const numbers[] = {"1", "2", "0.5", "1e-3", "3.14159", "10", "42", "0.25"};
  static char const* const functions[] = {"sin", "cos", "exp", "sqrt", "abs"};
  static char const* const operators[] = {" + ", " - ", " * ", " / ", "^"};
  std::function<std::string(int)> term = [&](int depth) -> std::string {
    switch (depth <= 0 ? pick(2) : pick(8)) {
      case 0:
        return numbers[pick(8)];
      case 1:
        return names[pick(8)];
      case 2:
        return cat("(", term(depth - 1), operators[pick(4)], term(depth - 1), ")");
      case 3:
        return cat("-", term(depth - 1));
      case 4:
        return cat(functions[pick(5)], "(", term(depth - 1), ")");
      default: {
        char const* const op = operators[pick(5)];
        std::string const left = term(depth - 1);
        std::string right = term(depth - 1);
        // An exponent cannot start with a prefix operator.
        if (*op == '^' && right[0] == '-') right = cat("(", right, ")");
        return cat(left, op, right);
      }
    }
  };
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(term(4));
  return out;
}

}  // namespace d2bench
