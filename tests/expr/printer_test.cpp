// The printer: exact texts of the worked forms, the fewest parentheses, and
// the fixed forms of the other nodes.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "expr/node_samples.hpp"

namespace {

using namespace data2::core;
using namespace d2test;

// un and tri wrap an operator id with one or three operands, filling the slots in the order given.
// They complement bin, which the tests use for two operands, so a tree is built by nesting calls
// from the inside out.
Expr un(op::Id id, Expr const& a) { return Expr(OpExpr(id, a)); }
Expr tri(op::Id id, Expr const& a, Expr const& b, Expr const& c) {
  return Expr(OpExpr(id, a, b, c));
}
// Calls out with the loosest possible precedence and slot 0, so the root never gets brackets and
// any that appear belong to operands. Each call uses a fresh stream, so no formatting state
// carries over between cases.
std::string text(Expr const& e) {
  std::ostringstream os;
  out(os, std::numeric_limits<unsigned long>::max(), 0, e);
  return os.str();
}

struct Case {
  Expr tree;
  std::string text;
};

// EXPECT_EQ does not stop the loop on a mismatch, so one run reports every wrong text in the
// table.
void expect_texts(std::vector<Case> const& cases) {
  for (auto const& c : cases) EXPECT_EQ(text(c.tree), c.text);
}

// Leaves shared by the tests below. They are const, so a test that alters a node must work on its
// own Expr.
Expr const a = var("a"), b = var("b"), c = var("c"), d = var("d");

TEST(Printer, WorkedForms) {
  // Operators of one level group to the left: the left operand stays bare and the right one is
  // bracketed, hence "a - b - c" against "a - (b - c)". Ranges differ, because "a:b:c" is already
  // the text of COLON3. A COLON2 inside a range is therefore bracketed even in the first slot,
  // giving "(a:b):c", while a COLON3 there stays bare, giving "a:b:c:d".
  expect_texts({
      {bin(op::MUL, bin(op::ADD, a, b), c), "(a + b) * c"},
      {bin(op::MUL, a, bin(op::ADD, b, c)), "a * (b + c)"},
      {bin(op::SUB, bin(op::SUB, a, b), c), "a - b - c"},
      {bin(op::SUB, a, bin(op::SUB, b, c)), "a - (b - c)"},
      {bin(op::POWER, bin(op::POWER, a, b), c), "a^b^c"},
      {bin(op::POWER, a, bin(op::POWER, b, c)), "a^(b^c)"},
      {un(op::UMINUS, bin(op::POWER, a, b)), "-a^b"},
      {bin(op::POWER, un(op::UMINUS, a), b), "(-a)^b"},
      {bin(op::POWER, a, un(op::UMINUS, b)), "a^(-b)"},
      {bin(op::ADD, a, un(op::UMINUS, b)), "a + -b"},
      {un(op::TRANS, un(op::TRANS, a)), "a''"},
      {un(op::TRANS, bin(op::ADD, a, b)), "(a + b)'"},
      {un(op::NOT, bin(op::EQ, a, b)), "~(a == b)"},
      {tri(op::COLON3, a, b, c), "a:b:c"},
      {bin(op::COLON2, bin(op::COLON2, a, b), c), "(a:b):c"},
      {bin(op::COLON2, tri(op::COLON3, a, b, c), d), "a:b:c:d"},
      {tri(op::COLON3, bin(op::COLON2, a, b), c, d), "(a:b):c:d"},
      {bin(op::OROR, bin(op::ANDAND, a, b), c), "a && b || c"},
      {bin(op::ANDAND, a, bin(op::OROR, b, c)), "a && (b || c)"},
  });
}

TEST(Printer, OtherForms) {
  Arguments one_colon;
  one_colon.push_back(Argument(n("1")));
  one_colon.push_back(Argument(Colon()));
  // An absent argument list prints no parentheses at all, while a present but empty one prints
  // "()". The cases "f" and "f()" below pin that difference.
  VarEntry const ea(zid("a"), boost::optional<Arguments>());
  VarEntry const eb(zid("b"), one_colon);
  VarEntry const ec(zid("c"), boost::optional<Arguments>());
  Arguments sum;
  sum.push_back(Argument(bin(op::ADD, a, b)));
  // Inside quotes each quote character is doubled, for unit texts as well as strings. The string
  // of two quotes thus prints as six: two doubled to four, plus the two delimiters.
  expect_texts({
      {Expr(VarExpr(ea, eb, ec)), "a.b(1, :).c"},
      {Expr(MatrixExpr(Row(n("1"), n("2")), Row(n("3")))), "[1, 2; 3]"},
      {Expr(MatrixExpr(Expressions<Row>())), "[]"},
      {unitbind(bin(op::ADD, var("x"), n("1")), "m/s"), "{x + 1, 'm/s'}"},
      {call("f", sum), "f(a + b)"},
      {call("f", Arguments()), "f()"},
      {var("f"), "f"},
      {s("it's"), "'it''s'"},
      {s(""), "''"},
      {s("''"), "''''''"},
      {unitbind(n("1"), "it's"), "{1, 'it's'}"},
      {endx(), "end"},
      {n("-1.5e3"), "-1.5e3"},
  });
  // Covers the stream operators of the single node types rather than out. The sum inside an
  // Argument is the root of its own text, so it prints without brackets.
  std::ostringstream os;
  os << Argument(Colon()) << ' ' << Argument(bin(op::ADD, a, b)) << ' ' << Colon() << ' '
     << EndExpr() << ' ' << SingleQuotedString("x'y");
  EXPECT_EQ(os.str(), ": a + b : end 'x''y'");
}

// Each operator as the operand of each other one, in every slot: parentheses
// exactly where the binding levels demand them.
TEST(Printer, EveryOperatorInEverySlot) {
  // A prefix operator brackets a looser operand but not a tighter one: "-(a * b)" negates the
  // product, while "-a * b" multiplies a negated a. Ranges sit between the arithmetic and the
  // comparison operators, so "a:b < c" and "a:b:c + d" need no brackets.
  expect_texts({
      {bin(op::MUL, bin(op::MUL, a, b), c), "a * b * c"},
      {bin(op::MUL, a, bin(op::MUL, b, c)), "a * (b * c)"},
      {bin(op::ADD, bin(op::MUL, a, b), c), "a * b + c"},
      {bin(op::ADD, a, bin(op::MUL, b, c)), "a + b * c"},
      {bin(op::MUL, un(op::UMINUS, a), b), "-a * b"},
      {bin(op::MUL, a, un(op::UMINUS, b)), "a * -b"},
      {un(op::UMINUS, un(op::UMINUS, a)), "--a"},
      {un(op::UMINUS, bin(op::MUL, a, b)), "-(a * b)"},
      {un(op::NOT, un(op::TRANS, a)), "~a'"},
      {un(op::TRANS, un(op::NOT, a)), "(~a)'"},
      {un(op::DOTTRANS, un(op::TRANS, a)), "a'.'"},
      {bin(op::DOTPOWER, un(op::TRANS, a), b), "a'.^b"},
      {bin(op::POWER, a, un(op::TRANS, b)), "a^(b')"},
      {bin(op::LT, bin(op::COLON2, a, b), c), "a:b < c"},
      {bin(op::COLON2, a, bin(op::LT, b, c)), "a:(b < c)"},
      {bin(op::COLON2, a, bin(op::COLON2, b, c)), "a:(b:c)"},
      {tri(op::COLON3, a, bin(op::COLON2, b, c), d), "a:(b:c):d"},
      {tri(op::COLON3, a, b, bin(op::ADD, c, d)), "a:b:c + d"},
      {bin(op::AND, bin(op::OR, a, b), c), "(a | b) & c"},
      {bin(op::OR, bin(op::AND, a, b), c), "a & b | c"},
      {bin(op::EQ, bin(op::EQ, a, b), c), "a == b == c"},
      {bin(op::NE, a, bin(op::GE, b, c)), "a ~= (b >= c)"},
      {bin(op::DOTMUL, a, bin(op::DOTRDIV, b, c)), "a .* (b .\\ c)"},
      {bin(op::RDIV, bin(op::DOTDIV, a, b), c), "a ./ b \\ c"},
  });
}

// Shapes whose minimal text would read back as another tree get brackets:
// each text is exact and reads back as its tree.
TEST(Printer, ShapesThatNeedExtraBrackets) {
  // Take n("5.") raised to a: written bare it would be "5.^a", where the dot and the caret form
  // the token ".^", so it would read back as DOTPOWER. "5..^a" keeps its own dot, and "5. * a" has
  // a blank in between.
  std::vector<Case> const cases = {
      // A postfix operator over a binary operator of its level.
      {un(op::TRANS, bin(op::POWER, a, b)), "(a^b)'"},
      {un(op::DOTTRANS, bin(op::DOTPOWER, a, b)), "(a.^b).'"},
      // A three-part range first in another one.
      {tri(op::COLON3, tri(op::COLON3, a, b, c), d, a), "(a:b:c):d:a"},
      // A number ending in "digit." before "^" or "'".
      {bin(op::POWER, n("5."), a), "(5.)^a"},
      {un(op::TRANS, n("5.")), "(5.)'"},
      {bin(op::POWER, bin(op::POWER, a, n("5.")), b), "a^(5.)^b"},
      // A signed exponent cannot take brackets: a blank keeps its dot.
      {bin(op::POWER, bin(op::DOTPOWER, a, n("-3.")), n("-2")), "a.^-3. ^-2"},
      {bin(op::POWER, a, un(op::TRANS, n("+3."))), "a^+3. '"},
      // A transposed signed exponent keeps its sign only without brackets.
      {bin(op::POWER, a, un(op::TRANS, n("-3"))), "a^-3'"},
      {bin(op::DOTPOWER, a, un(op::DOTTRANS, un(op::TRANS, n("-3")))), "a.^-3'.'"},
      {bin(op::POWER, a, un(op::TRANS, n("3"))), "a^(3')"},
      {bin(op::DOTPOWER, n("5."), a), "5..^a"},
      {bin(op::MUL, n("5."), a), "5. * a"},
      // A string before a transpose.
      {un(op::TRANS, s("ab")), "('ab')'"},
      {un(op::DOTTRANS, s("ab")), "'ab'.'"},
  };
  expect_texts(cases);
  // Equality of the trees is the real requirement here; the exact text alone would not show that
  // the reader groups it the same way.
  for (auto const& c : cases) EXPECT_EQ(parse_expr(text(c.tree)), c.tree) << c.text;
}

TEST(Printer, OutermostLevelNeverBrackets) {
  Expr const e = bin(op::OROR, a, b);
  // "||" stays bare at max_precedence() as well as at the largest unsigned long, so either value
  // can be passed for an outermost expression.
  for (unsigned long p : {std::numeric_limits<unsigned long>::max(), op::max_precedence()}) {
    std::ostringstream os;
    out(os, p, 0, e);
    EXPECT_EQ(os.str(), "a || b");
  }
  std::ostringstream os;
  // Passes the OpExpr itself, so the overload for the operator node must follow the same bracket
  // rule as the one for Expr.
  out(os, op::max_precedence(), 0, get<OpExpr>(e));
  EXPECT_EQ(os.str(), "a || b");
}

TEST(Printer, PrecedenceAndPositionReceived) {
  struct PCase {
    // prec is the level the surrounding operator allows and pos is the operand slot, counted from
    // 0. A larger prec allows looser operators.
    unsigned long prec, pos;
    Expr tree;
    std::string text;
  };
  // ADD has level 4. At prec 4 it is bare in slot 0 but bracketed in slot 1, and at prec 3 it is
  // bracketed even in slot 0. At prec 5 in slot 0 the two range forms part ways: COLON2 is
  // bracketed and COLON3 is not.
  std::vector<PCase> const cases = {
      {4, 0, bin(op::ADD, a, b), "a + b"},       {4, 1, bin(op::ADD, a, b), "(a + b)"},
      {3, 0, bin(op::ADD, a, b), "(a + b)"},     {5, 0, bin(op::COLON2, a, b), "(a:b)"},
      {5, 0, tri(op::COLON3, a, b, c), "a:b:c"}, {0, 0, a, "a"},
  };
  for (auto const& c : cases) {
    std::ostringstream os;
    out(os, c.prec, c.pos, c.tree);
    EXPECT_EQ(os.str(), c.text);
  }
}

TEST(Printer, ConcreteValueIsTheClassPathCalledWithItsTokens) {
  std::string const t = text(dbl({2.5}, "m"));
  // rfind with position 0 can match only at the start, so this is a prefix test. The text between
  // this prefix and the tokens looked for next is left unchecked.
  EXPECT_EQ(t.rfind("quorlex.ConcreteValue('", 0), 0u) << t;
  EXPECT_NE(t.find(", 2, 1, 1, 2.5, 'm')"), std::string::npos) << t;
}

TEST(Printer, ForgedIndexIsAnInvalidVisit) {
  Expr e = a;
  // Gives the variant an index that matches none of its alternatives, so that visiting it has to
  // throw instead of printing.
  data2::core::detail::TestPeer::set_index(e, 9);
  std::ostringstream os;
  try {
    out(os, ~0UL, 0, e);
    ADD_FAILURE();
  } catch (std::logic_error const& x) {
    EXPECT_STREQ(x.what(), "invalid visit");
  }
  // Restores the index of the variable node that e holds, so its destructor sees a valid
  // alternative.
  data2::core::detail::TestPeer::set_index(e, 4);
}

TEST(Printer, LeavesStreamFlagsAlone) {
  std::ostringstream os;
  os << std::hex;
  auto const flags = os.flags();
  // The number node prints its stored text, so std::hex must not turn 10 into "a". The flags are
  // compared too, since a printer that changed them would affect whatever the caller writes next.
  os << bin(op::ADD, n("10"), a);
  EXPECT_EQ(os.str(), "10 + a");
  EXPECT_EQ(os.flags(), flags);
}

}  // namespace
