// The literal reader: numbers, signs, matrices and one unit binding read into
// values; everything else refused with the part that is not a literal.
#include <data2/core/literal.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "indexing_helpers.hpp"

namespace {

using namespace d2test;
using data2::core::LiteralReader;
using data2::core::parse_expr;

// Builds a new reader for each text, so no case can depend on what an earlier one left behind.
Value read(std::string const& text) { return LiteralReader()(parse_expr(text)); }

TEST(LiteralReader, ReadsNumbersMatricesAndOneUnitBinding) {
  double const inf = std::numeric_limits<double>::infinity();
  struct Case {
    char const* text;
    std::vector<unsigned long> extents;
    std::vector<double> elements;  // column-major
    char const* unit;
  };
  // Elements are listed column by column, not in reading order: "[1, 2; 3, 4]" has the rows (1, 2)
  // and (3, 4) and is expected as 1, 3, 2, 4. Signs fold into the number, so "--3" is 3, and a
  // number too large for a double, 1e400, reads as infinity.
  Case const cases[] = {
      {"5", {1, 1}, {5}, "1"},
      {"-2.5", {1, 1}, {-2.5}, "1"},
      {"+-3", {1, 1}, {-3}, "1"},
      {"--3", {1, 1}, {3}, "1"},
      {"2e-3", {1, 1}, {2e-3}, "1"},
      {"-inf", {1, 1}, {-inf}, "1"},
      {"1e400", {1, 1}, {inf}, "1"},
      {"[1, -2, 3]", {1, 3}, {1, -2, 3}, "1"},
      {"[1; 2; 3]", {3, 1}, {1, 2, 3}, "1"},
      {"[1, 2; 3, 4]", {2, 2}, {1, 3, 2, 4}, "1"},
      {"[1, 2, 3; 4, 5, 6]", {2, 3}, {1, 4, 2, 5, 3, 6}, "1"},
      {"[1;]", {1, 1}, {1}, "1"},
      {"[]", {0, 0}, {}, "1"},
      {"{[0, 37, 100], 'degC'}", {1, 3}, {0, 37, 100}, "degC"},
      {"{5, 'km/h'}", {1, 1}, {5}, "km/h"},
      {"{-1e3, 'm'}", {1, 1}, {-1e3}, "m"},
      {"{[], 'm'}", {0, 0}, {}, "m"},
      {"{[1; 2], 'N*m'}", {2, 1}, {1, 2}, "N*m"},
      {"{2, '1'}", {1, 1}, {2}, "1"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    Value const v = read(c.text);
    EXPECT_EQ(v.data().id(), lang::core::type::DOUBLE);
    EXPECT_EQ(extents(v), c.extents);
    EXPECT_EQ(elements<double>(v), c.elements);
    EXPECT_TRUE(v.unit() == unit(c.unit)) << v.unit();
  }
  // These stay out of the table because its comparison with == cannot judge them: NaN is unequal
  // even to itself, and -0 equals 0, so a lost sign would go unnoticed there.
  Value const nan = read("-nan");
  EXPECT_TRUE(std::isnan(elements<double>(nan).front()));
  EXPECT_TRUE(std::signbit(elements<double>(nan).front()));
  EXPECT_TRUE(std::signbit(elements<double>(read("-0")).front()));
}

TEST(LiteralReader, RefusesWhatIsNotALiteralNamingThePart) {
  struct Case {
    char const* text;
    char const* part;
  };
  // The named part is the smallest piece that is refused, not the whole text: "[1, x]" names x. A
  // sign belongs to its operand, so "[1; -y]" names -y and "-[1, 2]" is refused as a whole.
  Case const cases[] = {
      {"x", "x"},
      {"'abc'", "'abc'"},
      {"end", "end"},
      {"f(1)", "f(1)"},
      {"1 + 2", "1 + 2"},
      {"2^-1", "2^-1"},
      {"1:3", "1:3"},
      {"5'", "5'"},
      {"~1", "~1"},
      {"-x", "-x"},
      {"-(1 + 2)", "-(1 + 2)"},
      {"-[1, 2]", "-[1, 2]"},
      {"[1, x]", "x"},
      {"[1; -y]", "-y"},
      {"[1, [2, 3]]", "[2, 3]"},
      {"[1, {2, 'm'}]", "{2, 'm'}"},
      {"{{1, 'm'}, 's'}", "{1, 'm'}"},
      {"{x, 'm'}", "x"},
      {"{[1, 'a'], 'm'}", "'a'"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    expect_message([&] { read(c.text); }, kValue, "NotALiteral", {std::string(c.part)});
    EXPECT_THROW(read(c.text), LiteralReader::NotALiteral);
  }
  // A value already computed is no literal text either.
  data2::core::Expr const held = data2::core::ConcreteValueExpr(dbl({1, 1}, {2}));
  expect_message([&] { LiteralReader()(held); }, kValue, "NotALiteral",
                 {data2::core::to_string(held)});
}

TEST(LiteralReader, RefusesRaggedMatricesNamingTheFirstOddRow) {
  struct Case {
    char const* text;
    char const* matrix;
    std::int64_t row, length, first;
  };
  // Rows count from one, and each is measured against the first: in "[1, 2; 3, 4; 5, 6, 7]" row 3
  // has 3 elements where row 1 has 2. The last case shows that the matrix is named in printed
  // form, with spaces the text did not have.
  Case const cases[] = {
      {"[1, 2; 3]", "[1, 2; 3]", 2, 1, 2},
      {"[1; 2, 3]", "[1; 2, 3]", 2, 2, 1},
      {"[1, 2; 3, 4; 5, 6, 7]", "[1, 2; 3, 4; 5, 6, 7]", 3, 3, 2},
      {"{[1;2,3], 'm'}", "[1; 2, 3]", 2, 2, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    expect_message([&] { read(c.text); }, kValue, "RaggedMatrixLiteral",
                   {std::string(c.matrix), c.row, c.length, c.first});
    EXPECT_THROW(read(c.text), LiteralReader::RaggedMatrixLiteral);
  }
}

TEST(LiteralReader, UnitsAreResolvedAgainstTheReaderAndCheckedByTheUnitRule) {
  EXPECT_THROW(read("{1, 'furlong'}"), units2::core::UndefinedUnit);
  // An affine unit means something only on its own.
  for (char const* text : {"{1, 'degC*m'}", "{[1, 2], 'degF^2'}"})
    EXPECT_THROW(read(text), data2::core::Type::InvalidUnit) << text;

  // A reader that knows one more unit resolves it.
  struct Furlongs : LiteralReader {
    std::optional<units2::core::UnitDefinition> lookup(
        units2::core::UnitId const& name) const override {
      // Every other name goes to the base reader, so the known units still resolve.
      if (name != "furlong") return LiteralReader::lookup(name);
      // Starts from the metre's definition, so only the scale has to change. The dereference
      // relies on the base reader knowing "m".
      units2::core::UnitDefinition d = *LiteralReader::lookup("m");
      d.scale = 201.168L;
      return d;
    }
  };
  // The elements stay 1 and 2: the reader attaches the unit and does not convert the numbers to
  // metres.
  Value const v = Furlongs()(parse_expr("{[1, 2], 'furlong'}"));
  EXPECT_EQ(elements<double>(v), (std::vector<double>{1, 2}));
  EXPECT_EQ(std::string(v.unit().info().factors()), "furlong");
}

}  // namespace
