// Builders and checks shared by the expression node tests: short constructors
// for leaves, a fingerprint collector, a table of sample trees covering every
// alternative, and a check that a stripped tree holds no storage of another.
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/op.hpp>
#include <data2/core/value.hpp>

#include "fingerprint.hpp"
#include "peer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace d2test {

using namespace data2::core;

// Pointer and length are passed on together, so the view need not end in a null character.
inline dorn::NumberString num(std::string_view t) {
  return dorn::detail::NumberStringCheck{}(t.data(), t.size());
}
inline dorn::ZelId zid(std::string_view t) {
  return dorn::detail::ZelIdCheck{}(t.data(), t.size());
}
inline Expr n(std::string_view t) { return Expr(num(t)); }
inline Expr s(std::string const& t) { return Expr(StringExpr(SingleQuotedString(t))); }
inline Expr endx() { return Expr(EndExpr()); }
// A plain name.
inline Expr var(std::string_view t) {
  // The empty optional means that the name has no argument list at all, which differs from a list
  // without elements.
  return Expr(VarExpr(VarEntry(zid(t), boost::optional<Arguments>())));
}
inline Expr call(std::string_view t, Arguments const& args) {
  // The optional is always set here, even for empty args. So call("x", Arguments()) is x() and
  // must compare unequal to var("x").
  return Expr(VarExpr(VarEntry(zid(t), args)));
}
inline Expr bin(op::Id id, Expr const& a, Expr const& b) { return Expr(OpExpr(id, a, b)); }
inline Expr unitbind(Expr const& e, std::string_view u) {
  return Expr(UnitBindExpr(e, units2::core::ExprString(u)));
}
// Empty text gives the default-constructed unit expression, and only other text goes through
// Factors.
inline units2::core::Expr unit(std::string const& text) {
  return text.empty()
             ? units2::core::Expr()
             : units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}
inline Expr dbl(std::initializer_list<double> xs, std::string const& u = "") {
  // The array has one row and as many columns as there are numbers, so {1, 2} is 1 by 2 and {2.5}
  // is 1 by 1.
  lang::core::Array<double> a(lang::core::ArraySize{1, xs.size()}, xs);
  return Expr(ConcreteValueExpr(Value(ValueData(a), unit(u))));
}
inline Expr ints(std::initializer_list<int> xs) {
  lang::core::Array<int> a(lang::core::ArraySize{1, xs.size()}, xs);
  return Expr(ConcreteValueExpr(Value(ValueData(a), unit(""))));
}

inline std::string fingerprint(Argument const& a) {
  std::string out;
  // Pieces are appended in the order they arrive, so the result does not depend on how the writer
  // splits its output.
  Sink sink = [&](char const* p, unsigned long k) { out.append(p, k); };
  incorporate_data(sink, a);
  return out;
}
inline std::string be64(std::uint64_t v) {
  std::string r(8, '\0');
  // Byte i takes the bits at shift 8 * (7 - i): 56 for the first byte, 0 for the last. be64(2) is
  // therefore seven zero bytes followed by 0x02.
  for (int i = 0; i < 8; ++i) r[i] = static_cast<char>(v >> (8 * (7 - i)));
  return r;
}

// One sample per row: a tree, and a second one built separately from scratch
// that must equal it. `name` labels failures.
struct Sample {
  std::string name;
  // A plain function pointer accepts only lambdas without captures, so a row cannot hand out a
  // tree it keeps; each call builds a new one.
  Expr (*make)();
};

// The table is built once, on first use, and the language makes that initialisation thread-safe.
// Callers get the same vector each time, so a row's address can serve as its identity.
inline std::vector<Sample> const& samples() {
  // No two rows may be equal or hash alike, because the pairwise test relies on it. Close
  // neighbours are there on purpose, such as (a - b) - c beside a - (b - c), or x beside x().
  static std::vector<Sample> const v = {
      {"number", [] { return n("10"); }},
      {"number 9", [] { return n("9"); }},
      {"number 1.0", [] { return n("1.0"); }},
      {"string empty", [] { return s(""); }},
      {"string ab", [] { return s("ab"); }},
      {"string quote", [] { return s("it's"); }},
      {"end", [] { return endx(); }},
      {"uminus", [] { return Expr(OpExpr(op::UMINUS, n("1"))); }},
      {"add", [] { return bin(op::ADD, var("x"), n("1")); }},
      {"sub nested left", [] { return bin(op::SUB, bin(op::SUB, var("a"), var("b")), var("c")); }},
      {"sub nested right", [] { return bin(op::SUB, var("a"), bin(op::SUB, var("b"), var("c"))); }},
      {"colon3", [] { return Expr(OpExpr(op::COLON3, n("1"), n("2"), endx())); }},
      {"var x", [] { return var("x"); }},
      {"call x()", [] { return call("x", Arguments()); }},
      {"index a(1, :)",
       [] {
         return call("a", Arguments{Argument(n("1")), Argument(Colon())});
       }},
      {"dotted a.b(end).c",
       [] {
         return Expr(VarExpr(VarEntry(zid("a"), boost::optional<Arguments>()),
                             VarEntry(zid("b"), Argument(endx())),
                             VarEntry(zid("c"), boost::optional<Arguments>())));
       }},
      {"matrix []", [] { return Expr(MatrixExpr(Expressions<Row>())); }},
      {"matrix [a, b; c]", [] { return Expr(MatrixExpr(Row(var("a"), var("b")), Row(var("c")))); }},
      {"matrix [a; b, c]", [] { return Expr(MatrixExpr(Row(var("a")), Row(var("b"), var("c")))); }},
      {"matrix [s]", [] { return Expr(MatrixExpr(Row(s("q")))); }},
      {"unit {x + 1, 'm/s'}", [] { return unitbind(bin(op::ADD, var("x"), n("1")), "m/s"); }},
      {"unit {x, 'm'}", [] { return unitbind(var("x"), "m"); }},
      {"value 2.5 m", [] { return dbl({2.5}, "m"); }},
      {"value 2.5", [] { return dbl({2.5}); }},
      {"value int 1 2",
       [] {
         return ints({1, 2});
       }},
      {"deep mix",
       [] {
         // The matrix m is used twice in the result, so the tree shares storage within itself and
         // not only with copies of it.
         Expr m(MatrixExpr(Row(dbl({1, 2}), s("z")), Row(unitbind(endx(), "s"))));
         return bin(op::MUL, call("f", Arguments{Argument(m), Argument(Colon())}),
                    Expr(OpExpr(op::TRANS, m)));
       }},
  };
  return v;
}

// The stripped tree `a` shares no record or list with `b` at any level where
// such storage exists (leaves are interned and may be shared).
inline void expect_private(Expr const& a, Expr const& b);

inline void expect_private(Arguments const& a, Arguments const& b) {
  // The sizes must match before the loop indexes b by the length of a. A failed ASSERT leaves only
  // this call; the callers further up carry on.
  ASSERT_EQ(a.size(), b.size());
  // Two empty lists may both be null and then have the same begin, so addresses are compared only
  // when there are elements.
  if (!a.empty()) {
    EXPECT_NE(a.begin(), b.begin());
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].id(), b[i].id());
    // A colon holds no storage, so only expression arguments are followed. The index check above
    // guarantees that get on the other side finds an Expr.
    if (auto const* e = get_if<Expr>(&a[i])) expect_private(*e, get<Expr>(b[i]));
  }
}

inline void expect_private(Expr const& a, Expr const& b) {
  // With equal indices, each get on b below matches the alternative found in a and cannot throw.
  // Numbers and end match no branch, so nothing is demanded of them.
  ASSERT_EQ(a.id(), b.id());
  if (auto const* x = get_if<StringExpr>(&a)) {
    EXPECT_NE(&x->text().string(), &get<StringExpr>(b).text().string());
  } else if (auto const* x = get_if<OpExpr>(&a)) {
    auto const& y = get<OpExpr>(b);
    // There is no guard for an empty list here, as the sample operators have one to three
    // operands.
    EXPECT_NE(x->operands().begin(), y.operands().begin());
    for (std::size_t i = 0; i < x->operands().size(); ++i)
      expect_private(x->operands()[i], y.operands()[i]);
  } else if (auto const* x = get_if<VarExpr>(&a)) {
    auto const& y = get<VarExpr>(b);
    EXPECT_NE(x->entries().begin(), y.entries().begin());
    for (std::size_t i = 0; i < x->entries().size(); ++i) {
      EXPECT_NE(&x->entries()[i].arguments(), &y.entries()[i].arguments());
      // Only x is tested before both optionals are dereferenced, so the trees passed in must be
      // equal in shape: where x has arguments, y must have them too.
      if (x->entries()[i].arguments())
        expect_private(*x->entries()[i].arguments(), *y.entries()[i].arguments());
    }
  } else if (auto const* x = get_if<MatrixExpr>(&a)) {
    auto const& y = get<MatrixExpr>(b);
    // The sample [] has no rows, and its two lists may both be null.
    if (!x->rows().empty()) {
      EXPECT_NE(x->rows().begin(), y.rows().begin());
    }
    for (std::size_t r = 0; r < x->rows().size(); ++r) {
      auto const& xr = x->rows()[r].exprs();
      auto const& yr = y.rows()[r].exprs();
      // The rows are compared without a guard, which relies on each row holding at least one
      // expression.
      EXPECT_NE(xr.begin(), yr.begin());
      for (std::size_t i = 0; i < xr.size(); ++i) expect_private(xr[i], yr[i]);
    }
  } else if (auto const* x = get_if<UnitBindExpr>(&a)) {
    // The address shows whether the bound expression itself is shared; the call after it checks
    // what lies beneath.
    EXPECT_NE(&x->expr(), &get<UnitBindExpr>(b).expr());
    expect_private(x->expr(), get<UnitBindExpr>(b).expr());
  } else if (auto const* x = get_if<ConcreteValueExpr>(&a)) {
    // The value is asked directly whether both sides use one record, and the walk goes no deeper
    // into its data or unit.
    EXPECT_FALSE(x->value().same_record(get<ConcreteValueExpr>(b).value()));
  }
}

}  // namespace d2test
