/*
 * Builds types directly and checks them against their written form <<name, <extents>, 'unit'>> in
 * both directions. Text is produced by streaming a Type and read by calling a TypeParser, which
 * either yields a Type or throws. The tables fix where blanks may stand and at which byte a
 * refusal is reported. Errors in the unit, or in the size as a whole, surface as the exceptions of
 * the unit, type and array code instead. The last test closes the loop by parsing what was written
 * and comparing types.
 */
#include "indexing_helpers.hpp"

#include <data2/core/type_text.hpp>

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace d2test;
using data2::core::Type;
using data2::core::TypeParser;

// The Type constructor applies the unit rule, so a unit with factors is accepted here only
// together with DOUBLE.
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
  // The first rows spell this one type with blanks in different places, so a blank that leaked
  // into the name or an extent would show as a mismatch.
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
    // The comparison is between types, not texts, because several spellings map to one type: <007>
    // gives the extent 7, and 'm/m' equals the dimensionless unit.
    EXPECT_TRUE(t == c.expected) << text(t);
  }
  // One extent is a size of one entry, padded by the size itself.
  EXPECT_TRUE(parse("<<double, <5>, 'm'>>").arrayType().size() == lc::ArraySize({5, 1}));
}

// what() stays the fixed text; text() and position() say which text was
// refused and the byte where reading stopped.
TEST(TypeParser, RejectsMalformedText) {
  struct Case {
    char const* text;
    // Zero-based byte offset, counted after any blanks the parser has skipped. In "<<double, <2,
    // >, 'm'>>" the comma is byte 12 and the blank byte 13, so the refusal points at the '>' in
    // byte 14. Text that ends too early reports its length, as "<<double" does with 8.
    std::size_t position;
  };
  Case const cases[] = {
      {"", 0},
      {"<", 1},
      {"< <double, <2>, 'm'>>", 1},
      {"x<<double, <2>, 'm'>>", 0},
      {"<<double", 8},
      {"<<double <2>, 'm'>>", 9},
      {"<<double, 2>, 'm'>>", 10},
      {"<<double, <>, 'm'>>", 11},
      {"<<double, <2,>, 'm'>>", 13},
      {"<<double, <2, >, 'm'>>", 14},
      {"<<double, <2 3>, 'm'>>", 13},
      {"<<double, <-2>, 'm'>>", 11},
      {"<<double, <+2>, 'm'>>", 11},
      {"<<double, <2>", 13},
      {"<<double, <2> 'm'>>", 14},
      {"<<double, <2>, m>>", 15},
      {"<<double, <2>, '", 16},
      {"<<double, <2>, 'm", 17},
      {"<<double, <2>, 'm'", 18},
      {"<<double, <2>, 'm'>", 19},
      {"<<double, <2>, 'm'> >", 19},
      {"<<double, <2>, 'm'>>x", 20},
      {"<<double, <2>, 'm'>> >", 21},
      {"<<double2, <2>, 'm'>>", 8},
      // A name that names no type is refused at its start.
      {"<<nosuchtype, <2>, 'm'>>", 2},
      {"<< Double, <2>, 'm'>>", 3},
      // Extents that do not fit in 64 bits are refused, not wrapped, at their start.
      {"<<double, <18446744073709551616>, 'm'>>", 11},
      {"<<double, <3, 99999999999999999999999>, 'm'>>", 14},
  };
  TypeParser const parse;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      // Reached only when the text was accepted. An exception of an unrelated type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (TypeParser::InvalidTypeString const& e) {
      EXPECT_STREQ(e.what(), "TypeParser:InvalidTypeString");
      EXPECT_EQ(e.text(), c.text);
      EXPECT_EQ(e.position(), c.position);
    }
  }
  // A default-constructed exception carries no text and position 0, but has the same fixed what().
  TypeParser::InvalidTypeString const plain;
  EXPECT_STREQ(plain.what(), "TypeParser:InvalidTypeString");
  EXPECT_EQ(plain.text(), "");
  EXPECT_EQ(plain.position(), 0u);
}

TEST(TypeParser, NameAndUnitErrors) {
  TypeParser const parse;
  // An empty name ends in a failed lexical cast, while an unknown name such as nosuchtype is
  // refused as an InvalidTypeString at its start.
  EXPECT_THROW(parse("<<, <2>, 'm'>>"), boost::bad_lexical_cast);
  EXPECT_THROW(parse("<<double, <2>, 'nosuchunit'>>"), units2::core::UndefinedUnit);
  EXPECT_THROW(parse("<<double, <2>, 'm +'>>"), units2::core::UnitSyntaxError);
  EXPECT_THROW(parse("<<double, <2>, 'm m'>>"), units2::core::UnitSyntaxError);
  // The frame and the unit are both well formed here, so the refusal comes from the unit rule of
  // Type. The message uses the user name int32, not the word integer from the text.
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
    // The unit library's message, named once; not wrapped in a second sentence.
    EXPECT_STREQ(e.what(),
                 "The unit 'degC*m' is not valid: the affine unit degC is combined with other "
                 "units. [tarvon:common:data2:core:types:InvalidUnit]");
  }
  // Extents whose product leaves 64 bits are named in the refusal.
  try {
    // Each extent is 2^32 or less and fits on its own, but the product is 2^65. The parser
    // therefore accepts the digits and the size refuses them. An extent of 18446744073709551615
    // beside 1 still passes, since that product is 2^64 - 1.
    parse("<<double, <4294967296, 4294967296, 2>, '1'>>");
    ADD_FAILURE() << "accepted";
  } catch (std::length_error const& e) {
    EXPECT_STREQ(e.what(),
                 "lang::core::ArraySize: the extents 4294967296, 4294967296, 2 give more elements "
                 "than 64 bits can count");
  }
}

TEST(TypeParser, ReadsBackWhatIsWritten) {
  TypeParser const parse;
  lc::type::Id const ids[] = {lc::type::LOGICAL, lc::type::INTEGER, lc::type::INDEX,
                              lc::type::DOUBLE};
  // Covers a scalar, a matrix, an empty size and higher ranks. In the last size the leading ones
  // must survive the trip, because they put the 5 in the fifth place.
  std::vector<lc::ArraySize> const sizes = {sz({1, 1}), sz({2, 3}), sz({0, 4}), sz({2, 3, 4}),
                                            sz({1, 1, 1, 1, 5})};
  for (lc::type::Id id : ids) {
    std::vector<units2::core::Expr> units = {none()};
    // Other element types keep the dimensionless unit alone, because constructing them with a unit
    // that has factors throws before anything is written.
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
