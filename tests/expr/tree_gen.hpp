// Seeded random trees of the shapes parse_expr can build, for the round trip
// of printing and parsing: no concrete values, signed numbers only as the
// exponent of "^" or ".^", first names that the keyword and number rules
// leave whole, and no text that the reader's dotted-operator spacing changes.
//
//   d2test::TreeGen gen(7);
//   data2::core::Expr const tree = gen.expr(3);
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/op.hpp>

#include <random>
#include <string>
#include <vector>

#include "expr/node_samples.hpp"

namespace d2test {

// One public call, expr, recurses through the private builders, and all of them draw from the one
// generator. A tree depends on the seed and on the number and order of draws, so one more pick
// anywhere shifts the trees that follow.
class TreeGen {
 public:
  explicit TreeGen(std::uint32_t seed) : rng_(seed) {}

  Expr expr(int depth, bool exponent = false) {
    // At depth 0 or below only cases 0 to 3 remain. They are leaves, because variable gives no
    // arguments without depth left, and so the recursion ends. Above that, 5 of 12 draws reach op.
    int const k = depth <= 0 ? pick(4) : pick(12);
    switch (k) {
      case 0:
        return exponent && pick(2) ? n(pick_of(signed_numbers)) : n(pick_of(numbers));
      case 1:
        return s(string());
      case 2:
        return pick(3) ? variable(depth) : endx();
      case 3:
        return variable(0);
      case 4:
        return variable(depth);
      case 5:
        return matrix(depth);
      case 6:
        return unitbind(expr(depth - 1), pick_of(units));
      default:
        return op(depth);
    }
  }

 private:
  static inline std::vector<std::string> const numbers = {
      "0", "1", "25", "2.5", "5.", ".5", "1e3", "1.5E-7", "Inf", "nan", "NaN(ind)", "infinity"};
  static inline std::vector<std::string> const signed_numbers = {"-1", "+2.5", "-5.", "-inf",
                                                                 "+.5e2"};
  static inline std::vector<std::string> const first_names = {"a",   "b",     "x1", "e",
                                                              "End", "foo_2", "i",  "N"};
  static inline std::vector<std::string> const later_names = {"c",   "end", "inf",
                                                              "nan", "y2",  "endpoint"};
  static inline std::vector<std::string> const units = {"m", "m/s", "kg*m^2", "s ", "1/s"};

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string const& pick_of(std::vector<std::string> const& v) {
    return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
  }

  std::string string() {
    static char const alphabet[] = "ab '.*\\\t\"";
    std::string t;
    // The length is 0 to 4, so empty strings occur. The "- 1" keeps the array's terminating zero
    // out of the draw.
    for (int i = pick(5); i > 0; --i) t += alphabet[pick(sizeof alphabet - 1)];
    return t;
  }

  Expr op(int depth) {
    auto const id = static_cast<op::Id>(pick(op::count));
    switch (op::arity(id)) {
      case 1:
        return Expr(OpExpr(id, expr(depth - 1)));
      case 2: {
        bool const power = id == op::POWER || id == op::DOTPOWER;
        // The left operand is drawn in its own statement because the order in which call arguments
        // are evaluated is unspecified. Two draws inside one call could give different trees for
        // the same seed.
        Expr const l = expr(depth - 1);
        return Expr(OpExpr(id, l, expr(depth - 1, power)));
      }
      default: {
        Expr const x = expr(depth - 1), y = expr(depth - 1);
        return Expr(OpExpr(id, x, y, expr(depth - 1)));
      }
    }
  }

  Expr variable(int depth) {
    Expressions<VarEntry> entries;
    // One to three entries, 7 times in 9 just one.
    int const count = 1 + (pick(3) == 0 ? pick(3) : 0);
    for (int i = 0; i < count; ++i) {
      std::string const& name = pick_of(i == 0 ? first_names : later_names);
      boost::optional<Arguments> args;
      // Unset arguments and an empty list are different nodes, a bare name and a name with "()".
      // Both occur, since pick(3) below may give 0.
      if (depth > 0 && pick(2)) {
        Arguments list;
        for (int j = pick(3); j > 0; --j)
          list.push_back(pick(4) ? Argument(expr(depth - 1)) : Argument(Colon()));
        args = list;
      }
      entries.push_back(VarEntry(zid(name), args));
    }
    return Expr(VarExpr(Expressions1<VarEntry>(entries)));
  }

  Expr matrix(int depth) {
    Expressions<Row> rows;
    // Zero rows make the empty matrix. A row has one or two elements, and rows of one matrix may
    // differ in length.
    for (int r = pick(3); r > 0; --r) {
      Expressions<Expr> row;
      for (int k = 1 + pick(2); k > 0; --k) row.push_back(expr(depth - 1));
      rows.push_back(Row(row));
    }
    return Expr(MatrixExpr(rows));
  }

  std::mt19937 rng_;
};

}  // namespace d2test
