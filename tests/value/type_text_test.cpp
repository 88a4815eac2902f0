#include "indexing_helpers.hpp"

#include <data2/core/type_text.hpp>

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <sstream>

namespace {

using namespace d2test;
using data2::core::Type;
using data2::core::TypeParser;

Type type(lc::type::Id id, std::initializer_list<unsigned long> dims, units2::core::Expr u) {
  return Type(lc::ArrayType(id, lc::ArraySize(dims)), u);
}

std::string text(Type const& t) {
  std::ostringstream os;
  os << t;
  return os.str();
}

TEST(TypeText, WritesTheFrame) {
  EXPECT_EQ(text(type(lc::type::DOUBLE, {2, 3}, unit("m/s"))), "<<double, <2, 3>, 'm/s'>>");
  EXPECT_EQ(text(type(lc::type::INDEX, {2, 3, 4}, none())), "<<index, <2, 3, 4>, '1'>>");
}

TEST(TypeParser, AcceptsBlanksWhereAllowed) {
  struct Case {
    char const* text;
    Type expected;
  };
  Type const d23m = type(lc::type::DOUBLE, {2, 3}, unit("m"));
  Case const cases[] = {
      {"<<double, <2, 3>, 'm'>>", d23m},
      {"<<double,<2,3>,'m'>>", d23m},
      {" \t\n\v\f\r<<double, <2, 3>, 'm'>>", d23m},
      {"<< \tdouble, <2, 3>, 'm'>>", d23m},
      {"<<double \t, <2, 3>, 'm'>>", d23m},
      {"<<double,\t <2, 3>, 'm'>>", d23m},
      {"<<double, < \t2, 3>, 'm'>>", d23m},
      {"<<double, <2 \t, 3>, 'm'>>", d23m},
      {"<<double, <2,\t 3>, 'm'>>", d23m},
      {"<<double, <2, 3 \t>, 'm'>>", d23m},
      {"<<double, <2, 3> \t, 'm'>>", d23m},
      {"<<double, <2, 3>, \t'm'>>", d23m},
      {"<<double, <2, 3>, 'm' \t>>", d23m},
      {"<<double, <2, 3>, 'm'>> \t\n", d23m},
      // The unit text goes to the unit library as written, blanks included.
      {"<<double, <2, 3>, ' m '>>", d23m},
      {"<<double, <5>, 'm'>>", type(lc::type::DOUBLE, {5}, unit("m"))},
      {"<<double, <2, 3, 4>, 'm'>>", type(lc::type::DOUBLE, {2, 3, 4}, unit("m"))},
      {"<<double, <0, 0>, 'm'>>", type(lc::type::DOUBLE, {0, 0}, unit("m"))},
      {"<<double, <007>, 'm'>>", type(lc::type::DOUBLE, {7}, unit("m"))},
      {"<<double, <18446744073709551615, 1>, 'm'>>",
       type(lc::type::DOUBLE, {18446744073709551615UL, 1}, unit("m"))},
      {"<<logical, <1, 1>, '1'>>", type(lc::type::LOGICAL, {1, 1}, none())},
      {"<<integer, <1, 1>, '1'>>", type(lc::type::INTEGER, {1, 1}, none())},
      {"<<index, <1, 1>, 'm/m'>>", type(lc::type::INDEX, {1, 1}, none())},
  };
  TypeParser const parse;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    Type const t = parse(c.text);
    EXPECT_TRUE(t == c.expected) << text(t);
  }
  // One extent is a size of one entry, padded by the size itself.
  EXPECT_TRUE(parse("<<double, <5>, 'm'>>").arrayType().size() == lc::ArraySize({5, 1}));
}

TEST(TypeParser, RejectsMalformedText) {
  char const* const cases[] = {
      "",
      "<",
      "< <double, <2>, 'm'>>",
      "x<<double, <2>, 'm'>>",
      "<<double",
      "<<double <2>, 'm'>>",
      "<<double, 2>, 'm'>>",
      "<<double, <>, 'm'>>",
      "<<double, <2,>, 'm'>>",
      "<<double, <2, >, 'm'>>",
      "<<double, <2 3>, 'm'>>",
      "<<double, <-2>, 'm'>>",
      "<<double, <+2>, 'm'>>",
      "<<double, <2>",
      "<<double, <2> 'm'>>",
      "<<double, <2>, m>>",
      "<<double, <2>, '",
      "<<double, <2>, 'm",
      "<<double, <2>, 'm'",
      "<<double, <2>, 'm'>",
      "<<double, <2>, 'm'> >",
      "<<double, <2>, 'm'>>x",
      "<<double, <2>, 'm'>> >",
      "<<double2, <2>, 'm'>>",
      "<<nosuchtype, <2>, 'm'>>",
      "<<Double, <2>, 'm'>>",
      // Extents that do not fit in 64 bits are refused, not wrapped.
      "<<double, <18446744073709551616>, 'm'>>",
      "<<double, <99999999999999999999999>, 'm'>>",
  };
  TypeParser const parse;
  for (char const* c : cases) {
    SCOPED_TRACE(c);
    try {
      parse(c);
      ADD_FAILURE() << "accepted";
    } catch (TypeParser::InvalidTypeString const& e) {
      EXPECT_STREQ(e.what(), "TypeParser:InvalidTypeString");
    }
  }
}

TEST(TypeParser, NameAndUnitErrors) {
  TypeParser const parse;
  EXPECT_THROW(parse("<<, <2>, 'm'>>"), boost::bad_lexical_cast);
  EXPECT_THROW(parse("<<double, <2>, 'nosuchunit'>>"), units2::core::UndefinedUnit);
  EXPECT_THROW(parse("<<double, <2>, 'm +'>>"), units2::core::UnitSyntaxError);
  EXPECT_THROW(parse("<<double, <2>, 'm m'>>"), units2::core::UnitSyntaxError);
  expect_message([&] { parse("<<integer, <1, 1>, 'm'>>"); }, kTypes, "InvalidTypeForUnit",
                 {std::u16string(u"int32"), std::u16string(u"m")});
  expect_message([&] { parse("<<logical, <1, 1>, 'm/s'>>"); }, kTypes, "InvalidTypeForUnit",
                 {std::u16string(u"logical"), std::u16string(u"m/s")});
  try {
    parse("<<double, <1, 1>, 'degC*m'>>");
    ADD_FAILURE() << "accepted";
  } catch (Type::InvalidUnit const& e) {
    EXPECT_EQ(e.component(), kTypes);
    EXPECT_EQ(e.key(), "InvalidUnit");
    EXPECT_EQ(e.arguments().size(), 1u);
  }
}

TEST(TypeParser, ReadsBackWhatIsWritten) {
  TypeParser const parse;
  lc::type::Id const ids[] = {lc::type::LOGICAL, lc::type::INTEGER, lc::type::INDEX,
                              lc::type::DOUBLE};
  std::vector<lc::ArraySize> const sizes = {sz({1, 1}), sz({2, 3}), sz({0, 4}), sz({2, 3, 4}),
                                            sz({1, 1, 1, 1, 5})};
  for (lc::type::Id id : ids) {
    std::vector<units2::core::Expr> units = {none()};
    if (id == lc::type::DOUBLE) units = {none(), unit("m/s"), unit("kg*m^2/s^2"), unit("degC")};
    for (auto const& s : sizes) {
      for (auto const& u : units) {
        Type const t(lc::ArrayType(id, s), u);
        SCOPED_TRACE(text(t));
        EXPECT_TRUE(parse(text(t)) == t);
      }
    }
  }
}

}  // namespace
