// The checked factories of names.hpp: identifiers and number strings agree
// with what the expression reader makes of the same text and keep it exactly,
// bad texts are rejected with the foundation's messages, and the dimensionless
// unit passes the unit rule for every element type.
#include <data2/core/names.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/value.hpp>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using data2::core::identifier;
using data2::core::number_string;
using resource_core::MsgArgument;

template <class F>
void expect_rejected(F&& f, std::string const& key, std::string const& text) {
  try {
    f();
    ADD_FAILURE() << "no exception for \"" << text << "\"";
  } catch (dorn::MessageException const& e) {
    EXPECT_EQ(e.component(), "dorn:strings") << text;
    EXPECT_EQ(e.key(), key) << text;
    EXPECT_EQ(e.arguments(), std::vector<MsgArgument>{text}) << text;
  }
}

TEST(Names, IdentifiersAreThoseTheReaderMakes) {
  for (char const* text : {"x", "gain_2", "A", "quorlex"}) {
    dorn::ZelId const id = identifier(text);
    EXPECT_EQ(id.view(), text);
    data2::core::Expr const read = data2::core::parse_expr(text);
    EXPECT_EQ(data2::core::get<data2::core::VarExpr>(read).entries()[0].id(), id) << text;
  }
}

TEST(Names, NumberStringsKeepTheirTextAsTheReaderDoes) {
  for (char const* text : {"2.50", "0", ".5", "5.", "1e-3", "1E+03", "nan", "Inf", "infinity"}) {
    dorn::NumberString const n = number_string(text);
    EXPECT_EQ(n.view(), text);
    EXPECT_EQ(data2::core::parse_expr(text), data2::core::Expr(n)) << text;
  }
  // A sign belongs to the literal here; the reader makes it a prefix operator.
  EXPECT_EQ(number_string("-0.5").view(), "-0.5");
}

TEST(Names, OnlyTheGivenCharactersAreRead) {
  std::string_view const text("gain+1", 6);
  EXPECT_EQ(identifier(text.substr(0, 4)).view(), "gain");
  EXPECT_EQ(number_string(text.substr(5)).view(), "1");
  expect_rejected([&] { (void)identifier(text); }, "InvalidIdentifier", "gain+1");
}

TEST(Names, BadTextsAreRejected) {
  for (char const* text : {"", "2x", "_x", "a.b", "a b", "x-y", "\xc3\xa9"})
    expect_rejected([&] { (void)identifier(text); }, "InvalidIdentifier", text);
  for (char const* text : {"", "x", "1..2", "1e", "--1", "1 ", "0x10", "nan(", "1,5"})
    expect_rejected([&] { (void)number_string(text); }, "InvalidNumberString", text);
}

TEST(Names, DimensionlessIsTheUnitOfPlainNumbers) {
  units2::core::Expr const none = data2::core::dimensionless();
  EXPECT_EQ(none, units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors("1")));
  EXPECT_TRUE(none.isValid());
  EXPECT_TRUE(none.info().factors().empty());
  for (auto type : {lang::core::type::LOGICAL, lang::core::type::INTEGER, lang::core::type::INDEX,
                    lang::core::type::DOUBLE}) {
    data2::core::ValueData const data(type, lang::core::ArraySize{1, 2});
    EXPECT_EQ(data2::core::Value(data, none).unit(), none) << type;
  }
}

}  // namespace
