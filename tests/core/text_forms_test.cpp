// Stream operators that each public type has of its own: an operator
// application and a string literal print as the Expr that holds them, a
// data-type expression's alternatives as the data-type expression, and the
// foundation's strings and the unit library's factors as their texts, also
// where every data2::core operator<< is in scope. (That these texts ignore the
// stream's flags is checked with the other stand-in texts.)
#include <data2/core.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace data2::core {
namespace {

// Unqualified, inside the library's namespace: every operator<< of data2::core
// takes part in overload resolution here, as in the library's own sources.
template <class T>
std::string printed(T const& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

TEST(TextForms, AlternativesPrintAsTheirExpr) {
  for (char const* text : {"a + b", "-(a + b)", "(a + b)'", "x .^ -2", "1:2:3", "~a & b || c",
                           "a(1) * {b, 'm'}", "'it''s'", "''", "'a'''"}) {
    Expr const e = parse_expr(text);
    std::string const expected = to_string(e);
    auto const* o = get_if<OpExpr>(&e);
    auto const* s = get_if<StringExpr>(&e);
    ASSERT_TRUE(o || s) << text;
    EXPECT_EQ(o ? printed(*o) : printed(*s), expected);
    EXPECT_EQ(printed(e), expected);
  }
}

TEST(TextForms, DataTypeExpressionsAtTheTop) {
  TypeExpr const first = ArgSpec(ArgIndex(1));
  DataTypeExpr const of = DataTypeOf(first);
  DataTypeExpr const logical = ConcreteDataType(lang::core::type::LOGICAL);
  DataTypeExpr const common = CommonDataType(of, logical);
  struct Case {
    DataTypeExpr expr;
    char const* text;
  };
  Case const cases[] = {
      {logical, "logical"},
      {ConcreteDataType(lang::core::type::INDEX), "index"},
      {of, "type{$1}"},
      {common, "type{$1} /\\ logical"},
      {CommonDataType(common, of), "type{$1} /\\ logical /\\ type{$1}"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(printed(c.expr), c.text);
    std::ostringstream os;
    output(os, c.expr, ~std::uint64_t{0}, 0);
    EXPECT_EQ(os.str(), c.text);
  }
  EXPECT_EQ(printed(ConcreteDataType(lang::core::type::DOUBLE)), "double");
  EXPECT_EQ(printed(CommonDataType(of, logical)), "type{$1} /\\ logical");
}

TEST(TextForms, FoundationStringsAsTheirText) {
  EXPECT_EQ(printed(identifier("gain")), "gain");
  EXPECT_EQ(printed(number_string("2.50")), "2.50");
  EXPECT_EQ(printed(units2::core::ExprString("m/s")), "m/s");
  EXPECT_EQ(printed(dorn::TableString()), "");
}

TEST(TextForms, FactorsAsTheirCanonicalText) {
  struct Case {
    char const* unit;
    char const* text;
  };
  Case const cases[] = {
      {"1", "1"}, {"m/s*kg", "kg*m/s"}, {"1/A/s", "1/(A*s)"}, {"m^(1/2)", "m^(1/2)"}, {"s/s", "1"},
  };
  for (Case const& c : cases) {
    units2::core::Factors const f(c.unit);
    EXPECT_EQ(printed(f), c.text) << c.unit;
    EXPECT_EQ(printed(f), std::string(f)) << c.unit;
  }
}

}  // namespace
}  // namespace data2::core
