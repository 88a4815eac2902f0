// A structural dump of an expression tree, independent of the printer, so
// that a parse test states the shape it expects: (add a #1), 'it''s',
// a.b(#2, :), [#1 #2; #3], {x 'm/s'}, f() for a present empty list.
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/op.hpp>

#include <sstream>
#include <string>

namespace d2test {

// Declared ahead because the two overloads call each other: an argument may hold an expression,
// and an expression may hold argument lists.
inline void shape_to(std::ostream& os, data2::core::Expr const& e);

inline void shape_to(std::ostream& os, data2::core::Argument const& a) {
  if (auto const* x = data2::core::get_if<data2::core::Expr>(&a))
    shape_to(os, *x);
  else
    os << ':';
}

// Tries the node types in turn and recurses into their children. Each operator node gets its own
// parentheses with the operator first, so grouping shows without any precedence rule: a + b * c
// nests the product's parentheses inside those of the sum.
inline void shape_to(std::ostream& os, data2::core::Expr const& e) {
  using namespace data2::core;
  if (auto const* n = get_if<dorn::NumberString>(&e)) {
    os << '#' << n->view();
  } else if (auto const* s = get_if<StringExpr>(&e)) {
    os << '\'' << s->text().string() << '\'';
  } else if (get_if<EndExpr>(&e)) {
    os << "end";
  } else if (auto const* o = get_if<OpExpr>(&e)) {
    os << '(' << o->id();
    for (Expr const& x : o->operands()) {
      os << ' ';
      shape_to(os, x);
    }
    os << ')';
  } else if (auto const* v = get_if<VarExpr>(&e)) {
    bool first = true;
    for (VarEntry const& entry : v->entries()) {
      if (!first) os << '.';
      first = false;
      os << entry.id().view();
      // Tests whether the list is present, not whether it has elements, so f and f() give
      // different shapes.
      if (auto const& args = entry.arguments()) {
        os << '(';
        bool f = true;
        for (Argument const& a : *args) {
          if (!f) os << ", ";
          f = false;
          shape_to(os, a);
        }
        os << ')';
      }
    }
  } else if (auto const* m = get_if<MatrixExpr>(&e)) {
    os << '[';
    bool fr = true;
    // Rows are split by "; " and elements by a blank, so [1, 2; 3] becomes [#1 #2; #3].
    for (Row const& r : m->rows()) {
      if (!fr) os << "; ";
      fr = false;
      bool f = true;
      for (Expr const& x : r.exprs()) {
        if (!f) os << ' ';
        f = false;
        shape_to(os, x);
      }
    }
    os << ']';
  } else if (auto const* u = get_if<UnitBindExpr>(&e)) {
    os << '{';
    shape_to(os, u->expr());
    os << " '" << u->unitStr().view() << "'}";
  } else {
    // Reached by whatever alternative is left, and the content is not shown, so two different
    // values share one shape. Comparing values needs the equality of the trees themselves.
    os << "<value>";
  }
}

inline std::string shape(data2::core::Expr const& e) {
  std::ostringstream os;
  shape_to(os, e);
  return os.str();
}

}  // namespace d2test
