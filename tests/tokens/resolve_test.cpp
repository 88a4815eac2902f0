/*
 * Checks resolve_concrete_values, which walks an expression tree and puts a ConcreteValueExpr in
 * place of a quorlex.ConcreteValue(...) reference when the reader makes a value of its arguments.
 * Inputs are built directly as nodes, without the parser. The tests go from references that
 * resolve, over ones that must stay, to references nested in other nodes; the rest cover sharing,
 * exceptions from the reader and a node with a forged index.
 */
#include <data2/core/resolve.hpp>

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <limits>
#include <string>
#include <vector>

#include "peer.hpp"
#include "trees.hpp"
#include "values.hpp"

namespace data2::core {
namespace {

using namespace testing;

// One static object, so repeated calls refer to the same value; the sharing test below compares
// records against it.
Value const& scalar() {
  static Value const v = make_value<double>({1, 1}, {2.5}, "m");
  return v;
}
Expr concrete(Value const& v) { return ConcreteValueExpr(v); }
// Builds the path shape that can resolve: two entries, with arguments on the last one only.
Expr cv_call(std::vector<Argument> const& args) {
  return ref({entry("quorlex"), call("ConcreteValue", args)});
}

// The printed reference of every element type and size resolves back, with
// and without a unit.
TEST(ResolveConcreteValues, PrintedValuesResolve) {
  // No element is negative, since a reference with a negative element stays unresolved, as the
  // next test shows.
  std::vector<Value> const values = {
      make_value<bool>({0, 0}, {}),
      make_value<bool>({2, 3}, {true, false, true, true, false, false}),
      make_value<int>({1, 1}, {7}),
      make_value<int>({2, 3}, {0, 1, 2, 3, 4, std::numeric_limits<int>::max()}),
      make_value<unsigned long>({2, 3, 4}, std::vector<unsigned long>(24, 9)),
      make_value<double>({0, 0}, {}, "m"),
      make_value<double>({1, 1}, {2.5}),
      make_value<double>({2, 3}, {0.1, 1e300, 5e-324, 1, 2, 3}, "kg*m/s^2"),
      make_value<double>({2, 3, 4}, std::vector<double>(24, 0.25), "s"),
  };
  ValueTokensToValue const reader;
  for (auto const& v : values) {
    Expr const r = resolve_concrete_values(printed_reference(v), reader);
    auto const* c = get_if<ConcreteValueExpr>(&r);
    // Guards the dereference below: get_if gives null when the reference was not resolved.
    ASSERT_NE(c, nullptr) << v;
    EXPECT_EQ(c->value(), v);
  }
}

// A reference resolves when its path is quorlex without arguments followed by ConcreteValue with
// arguments, the arguments are number or string literals, and the reader gives a value. The rows
// break these conditions, and the reference has to come back unchanged, without an exception.
TEST(ResolveConcreteValues, ReferencesThatStay) {
  ValueTokensToValue const reader;
  Expr const t = string("double");
  struct Case {
    char const* name;
    Expr input;
  };
  // "no arguments" has an empty argument list, while "path without arguments" has no list at all;
  // both stay. The element -5 keeps its reference, where the 7 in the test above resolved.
  Case const cases[] = {
      {"negative element", printed_reference(make_value<int>({1, 1}, {-5}))},
      {"no arguments", cv_call({})},
      {"numeric first token", cv_call({number("1"), number("2")})},
      {"incomplete tokens", cv_call({t, number("2"), number("1")})},
      {"unknown unit",
       cv_call({t, number("2"), number("1"), number("1"), number("1"), string("furlong")})},
      {"wrong first identifier", ref({entry("quorlix"), call("ConcreteValue", {t})})},
      {"wrong second identifier", ref({entry("quorlex"), call("Concrete", {t})})},
      {"path without arguments", ref({entry("quorlex"), entry("ConcreteValue")})},
      {"one entry", ref({call("ConcreteValue", {t})})},
      {"three entries", ref({entry("a"), entry("quorlex"), call("ConcreteValue", {t})})},
      {"arguments before the last entry",
       ref({call("quorlex", {number("1")}), call("ConcreteValue", {t})})},
      {"colon argument", cv_call({t, Argument(Colon())})},
      {"variable argument", cv_call({t, var("x")})},
      {"end argument", cv_call({t, Expr(EndExpr())})},
      {"matrix argument", cv_call({t, MatrixExpr(Row(number("1")))})},
      {"unit binding argument",
       cv_call({t, UnitBindExpr(number("1"), units2::core::ExprString("m"))})},
      {"concrete value argument", cv_call({t, concrete(scalar())})},
  };
  for (auto const& c : cases) {
    Expr const r = resolve_concrete_values(c.input, reader);
    EXPECT_NE(get_if<VarExpr>(&r), nullptr) << c.name;
    EXPECT_EQ(r, c.input) << c.name;
  }
}

// Whatever surrounds a printed value, it resolves in place and the rest is
// rebuilt equal.
TEST(ResolveConcreteValues, InsideCompositeNodes) {
  // p is the reference and c the value it stands for, so a row's expected tree is its input with c
  // wherever p stood.
  ValueTokensToValue const reader;
  Expr const p = printed_reference(scalar());
  Expr const c = concrete(scalar());
  struct Case {
    char const* name;
    Expr input, expected;
  };
  // A reference that fails does not stop the walk. In "argument of a failed reference" quorlex
  // carries arguments, so the outer path stays, yet the p inside it still becomes c. The last two
  // rows hold nothing to resolve and come back equal.
  Case const cases[] = {
      {"operator operands", OpExpr(op::ADD, p, number("1")), OpExpr(op::ADD, c, number("1"))},
      {"nested operators", OpExpr(op::UMINUS, OpExpr(op::MUL, var("x"), p)),
       OpExpr(op::UMINUS, OpExpr(op::MUL, var("x"), c))},
      {"ternary colon", OpExpr(op::COLON3, p, number("1"), p),
       OpExpr(op::COLON3, c, number("1"), c)},
      {"call argument", ref({call("f", {number("1"), p, Argument(Colon())})}),
       ref({call("f", {number("1"), c, Argument(Colon())})})},
      {"argument of a dotted call", ref({entry("a"), call("b", {p}), entry("d")}),
       ref({entry("a"), call("b", {c}), entry("d")})},
      {"argument of a failed reference",
       ref({call("quorlex", {p}), call("ConcreteValue", {string("x")})}),
       ref({call("quorlex", {c}), call("ConcreteValue", {string("x")})})},
      {"three entries, argument resolved",
       ref({entry("a"), entry("quorlex"), call("ConcreteValue", {p})}),
       ref({entry("a"), entry("quorlex"), call("ConcreteValue", {c})})},
      {"matrix elements", MatrixExpr(Expressions<Row>{Row(p, number("2")), Row(var("y"), p)}),
       MatrixExpr(Expressions<Row>{Row(c, number("2")), Row(var("y"), c)})},
      {"unit binding", UnitBindExpr(p, units2::core::ExprString("km")),
       UnitBindExpr(c, units2::core::ExprString("km"))},
      {"leaves", number("3"), number("3")},
      {"concrete value", c, c},
  };
  for (auto const& k : cases)
    EXPECT_EQ(resolve_concrete_values(k.input, reader), k.expected) << k.name;
}

// Equality alone would also hold for deep copies, so the last two checks compare identity: the
// value must share its record with scalar(), and the string must be the same object in input and
// result.
TEST(ResolveConcreteValues, LeavesAreSharedAndInputUnchanged) {
  ValueTokensToValue const reader;
  Expr const s = string("text");
  Expr const c = concrete(scalar());
  Expr const input = OpExpr(op::ADD, s, c);
  Expr const before = input;
  Expr const r = resolve_concrete_values(input, reader);
  EXPECT_EQ(r, before);
  EXPECT_EQ(input, before);
  auto const& ops = get<OpExpr>(r).operands();
  EXPECT_TRUE(get<ConcreteValueExpr>(ops[1]).value().same_record(scalar()));
  EXPECT_EQ(&get<StringExpr>(ops[0]).text().string(), &get<StringExpr>(s).text().string());
}

// An exception from the reader is not turned into an unresolved reference. The bad call sits
// inside a sum, so the error also has to pass through the walk of the enclosing operator.
TEST(ResolveConcreteValues, ReaderErrorsPassThrough) {
  ValueTokensToValue const reader;
  Expr const t = string("double");
  // 1.5 in the place of the dimension count.
  Expr const bad =
      OpExpr(op::ADD, number("1"),
             cv_call({t, number("1.5"), number("1"), number("1"), number("1"), string("m")}));
  EXPECT_THROW(resolve_concrete_values(bad, reader), boost::bad_lexical_cast);
  Expr const unit_on_integer =
      cv_call({string("integer"), number("2"), number("1"), number("1"), number("1"), string("m")});
  // Written as try and catch, not EXPECT_THROW, so that the key can be checked; the ADD_FAILURE
  // reports a call that returns normally.
  try {
    resolve_concrete_values(unit_on_integer, reader);
    ADD_FAILURE() << "no exception";
  } catch (Type::InvalidTypeForUnit const& e) {
    EXPECT_EQ(e.key(), "InvalidTypeForUnit");
  }
}

TEST(ResolveConcreteValues, ForgedIndexIsInvalidVisit) {
  ValueTokensToValue const reader;
  Expr bad = Expr(EndExpr());
  // 8 lies outside the range of alternatives, so the visit has to throw instead of treating the
  // node as some known kind.
  detail::TestPeer::set_index(bad, 8);
  try {
    resolve_concrete_values(bad, reader);
    ADD_FAILURE() << "no exception";
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "invalid visit");
  }
  // Puts a valid index back before the node is destroyed. It stands after the try block, so both
  // the expected throw and the ADD_FAILURE path reach it.
  detail::TestPeer::set_index(bad, 2);
}

}  // namespace
}  // namespace data2::core
