/*
 * Checks ValueTokensToValue, which reads a flat token list (type name, dimension count, extents,
 * elements, unit) and gives a Value, an empty result or an exception. Most inputs are written as
 * one string that tokens() splits; the result is then reduced to text by outcome() or compared
 * with a Value from make_value. A typed suite and a locale test also start from a Value, turn it
 * into tokens with value_to_value_tokens and read it back. The last test derives from the reader
 * to show that unit names are looked up through it.
 */
#include <data2/core/tokens.hpp>

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "global_locale.hpp"
#include "values.hpp"

namespace data2::core {
namespace {

using testing::make_value;
using Tokens = std::vector<ValueToken>;

// The caller picks the token kind, not the text: str("2") stays a string token, which the reader
// does not take as a count.
ValueToken str(std::string s) { return ValueToken(StringValueToken(std::move(s))); }
ValueToken num(std::string s) { return ValueToken(NumericValueToken(std::move(s))); }

// "'double', 2, 1, 1, 2.5, 'm'": quoted items are string tokens, the rest numeric.
Tokens tokens(std::string const& text) {
  // The separator is exactly a comma and one blank. A second blank stays in the item, so "2,  1"
  // gives "2" and " 1"; the case "dimension with a blank" depends on that. A quoted item must not
  // contain the separator itself.
  Tokens out;
  // Without this return the loop would push one empty numeric token, since substr of an empty text
  // still yields an item.
  if (text.empty()) return out;
  std::size_t pos = 0;
  while (true) {
    std::size_t const next = text.find(", ", pos);
    std::string item = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (item.size() >= 2 && item.front() == '\'' && item.back() == '\'')
      out.push_back(str(item.substr(1, item.size() - 2)));
    else
      out.push_back(num(item));
    // Tested after the push, so the last item, which has no separator behind it, is still added.
    if (next == std::string::npos) return out;
    pos = next + 2;
  }
}

// What a call gives, as one comparable text: "value", "empty", or the class
// of the exception with what identifies it.
std::string outcome(ValueTokensToValue const& reader, Tokens const& t) {
  // Handlers are tried in order and the first match wins, so std::exception has to come last;
  // std::length_error and bad_lexical_cast derive from it and would otherwise end up as "other".
  try {
    // Tells only whether a value came back. A value with wrong elements also reads "value";
    // ElementTexts compares the contents.
    return reader(t) ? "value" : "empty";
  } catch (boost::bad_lexical_cast const&) {
    return "bad_lexical_cast";
  } catch (std::length_error const& e) {
    return std::string("length_error: ") + e.what();
  } catch (Type::InvalidUnit const& e) {
    return "Type::InvalidUnit " + e.component() + " " + e.key();
  } catch (Type::InvalidTypeForUnit const& e) {
    return "Type::InvalidTypeForUnit " + e.component() + " " + e.key();
  } catch (units2::core::UnitSyntaxError const& e) {
    return "UnitSyntaxError";
  } catch (dorn::MessageException const& e) {
    return "message " + e.component() + " " + e.key();
  } catch (std::exception const& e) {
    return std::string("other: ") + e.what();
  }
}

// Pins the border between an empty result and an exception. Tokens of the wrong kind, a list that
// is too short and unknown names give empty; a numeric token whose text does not parse throws, and
// so does a unit that is malformed or not allowed for the type.
TEST(ValueTokensToValue, Outcomes) {
  struct Case {
    char const* name;
    Tokens tokens;
    std::string expected;
  };
  std::string const empty = "empty";
  std::string const cast = "bad_lexical_cast";
  // Some rows fix the order of the checks. "'integer', 2, 1, 5, 1, x" declares five elements and
  // holds two, yet expects the cast error: x is read before the shortage counts. With extents
  // 100000 and 100000 the list ends after two good elements, so the result is empty. 4294967296 *
  // 4294967296 is 2^64, which would wrap to 0 in 64 bits, hence the length_error. An integer with
  // a unit is refused even when it has no elements.
  Case const cases[] = {
      // The tokens do not describe a value.
      {"empty list", {}, empty},
      {"type name only", tokens("'double'"), empty},
      {"numeric first token", tokens("1, 2"), empty},
      {"unknown type name", tokens("'complex', 2, 1, 1, 1, '1'"), empty},
      {"count is a string", tokens("'double', '2', 1, 1, 1, '1'"), empty},
      {"dimension missing", tokens("'double', 2, 1"), empty},
      {"dimension is a string", tokens("'double', 2, '1', 1, 1, '1'"), empty},
      {"element missing", tokens("'double', 2, 1, 2, 1"), empty},
      {"element is a string", tokens("'double', 2, 1, 2, 1, '2', '1'"), empty},
      {"unit missing", tokens("'double', 2, 1, 1, 1"), empty},
      {"unit is numeric", tokens("'double', 2, 1, 1, 1, 1"), empty},
      {"unknown unit", tokens("'double', 2, 1, 1, 1, 'furlong'"), empty},
      {"count beyond the list", tokens("'double', -1, 1, 1, 1, '1'"), empty},
      {"elements beyond the list", tokens("'double', 2, 100000, 100000, 1, 2, 'm'"), empty},
      // Malformed texts and refusals below pass through.
      {"type text with a blank", tokens("'double ', 2, 1, 1, 1, '1'"), cast},
      {"type text with two words", tokens("'no type', 2, 1, 1, 1, '1'"), cast},
      {"empty type text", tokens("'', 2, 1, 1, 1, '1'"), cast},
      {"count with a decimal point", tokens("'double', 1.5, 1, 1, 1, '1'"), cast},
      {"empty count", Tokens{str("double"), num("")}, cast},
      {"dimension with a blank", tokens("'double', 2,  1, 1, 1, '1'"), cast},
      {"logical not a number", tokens("'logical', 2, 1, 1, abc, '1'"), cast},
      {"integer above the range", tokens("'integer', 2, 1, 1, 2147483648, '1'"), cast},
      {"integer with exponent", tokens("'integer', 2, 1, 1, 1e3, '1'"), cast},
      {"index above the range", tokens("'index', 2, 1, 1, 18446744073709551616, '1'"), cast},
      {"malformed element of a short list", tokens("'integer', 2, 1, 5, 1, x"), cast},
      {"malformed dimension of a short list", tokens("'integer', 9, 1, x"), cast},
      {"double not a number", tokens("'double', 2, 1, 1, abc, '1'"),
       "message dorn:numeric InvalidNumberText"},
      {"unit syntax", tokens("'double', 2, 1, 1, 1, 'm/'"), "UnitSyntaxError"},
      {"unit on an integer", tokens("'integer', 2, 1, 1, 1, 'm'"),
       "Type::InvalidTypeForUnit tarvon:common:data2:core:types InvalidTypeForUnit"},
      {"invalid unit", tokens("'double', 2, 1, 1, 1, 'degC*m'"),
       "Type::InvalidUnit tarvon:common:data2:core:types InvalidUnit"},
      {"element count beyond 64 bits", tokens("'double', 3, 4294967296, 4294967296, 1, '1'"),
       "length_error: ValueTokensToValue: the extents 4294967296, 4294967296, 1 give more "
       "elements than 64 bits can count"},
      {"element count beyond 64 bits, many extents",
       tokens("'double', 10, 2, 2, 2, 2, 2, 2, 2, 2, 2, 18446744073709551615, '1'"),
       "length_error: ValueTokensToValue: the extents 2, 2, 2, 2, 2, 2, 2, 2, ... give more "
       "elements than 64 bits can count"},
      // Accepted edges.
      {"no elements", tokens("'double', 2, 0, 3, 'm'"), "value"},
      {"extra tokens after the unit", tokens("'double', 2, 1, 1, 1, 'm', junk, 'x'"), "value"},
      {"unit on an empty integer", tokens("'integer', 2, 0, 0, 'm'"),
       "Type::InvalidTypeForUnit tarvon:common:data2:core:types InvalidTypeForUnit"},
  };
  ValueTokensToValue const reader;
  for (auto const& c : cases) {
    // The copy shows that reading leaves the caller's list as it was, also when the reader throws.
    Tokens const before = c.tokens;
    EXPECT_EQ(outcome(reader, c.tokens), c.expected) << c.name;
    EXPECT_EQ(c.tokens, before) << c.name;
  }
}

// Compares whole values, so it covers how number texts convert. For logical, 2 and -1 are true and
// 0 is false; for index, -1 wraps to the largest value.
TEST(ValueTokensToValue, ElementTexts) {
  struct Case {
    char const* name;
    Tokens tokens;
    Value expected;
  };
  constexpr auto kMaxIndex = std::numeric_limits<unsigned long>::max();
  // A count of 0 still reads one element, as a product over no extents is 1, and gives a 1 by 1
  // value. Extents 2, 1, 1 must equal {2, 1}, so a trailing 1 beyond the second extent makes no
  // difference. The nan row needs a Value comparison that takes NaN as equal to itself, unlike ==
  // on doubles.
  Case const cases[] = {
      {"logical 2 is true", tokens("'logical', 2, 1, 3, 2, 0, -1, '1'"),
       make_value<bool>({1, 3}, {true, false, true})},
      {"integer range ends", tokens("'integer', 2, 1, 3, -2147483648, 2147483647, +5, '1'"),
       make_value<int>({1, 3}, {std::numeric_limits<int>::min(), 2147483647, 5})},
      {"index minus wraps", tokens("'index', 2, 1, 2, -1, 18446744073709551615, '1'"),
       make_value<unsigned long>({1, 2}, {kMaxIndex, kMaxIndex})},
      {"no dimensions is one element", tokens("'double', 0, 7.5, 'm'"),
       make_value<double>({1, 1}, {7.5}, "m")},
      {"trailing unit extents", tokens("'double', 3, 2, 1, 1, 1, 2, 's'"),
       make_value<double>({2, 1}, {1, 2}, "s")},
      {"double forms", tokens("'double', 2, 1, 4, -inf, nan, 1e-3, -0, 'm/s'"),
       make_value<double>({1, 4}, {-INFINITY, NAN, 0.001, -0.0}, "m/s")},
  };
  ValueTokensToValue const reader;
  for (auto const& c : cases) {
    auto const v = reader(c.tokens);
    // Must stop here on an empty result, because the next line dereferences it.
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(*v, c.expected) << c.name;
  }
}

// The round trip over every element type, the sizes that matter and both
// kinds of unit.
template <class T>
class RoundTrip : public ::testing::Test {};
using ElementTypes = ::testing::Types<bool, int, unsigned long, double>;
// The type list needs its alias: commas inside a macro argument would split it.
TYPED_TEST_SUITE(RoundTrip, ElementTypes);

// Fills n elements by cycling through a small pool. The largest size used below, 2*3*4 = 24,
// reaches every pool entry, while a 1 by 1 value sees just the first one.
template <class T>
std::vector<T> elements(std::size_t n) {
  std::vector<T> e;
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (std::is_same_v<T, bool>) {
      e.push_back(i % 3 == 1);
    } else if constexpr (std::is_same_v<T, int>) {
      // The modulus below must stay equal to the number of entries, here and in the other pools.
      int const pool[] = {
          0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 42};
      e.push_back(pool[i % 6]);
    } else if constexpr (std::is_same_v<T, unsigned long>) {
      unsigned long const pool[] = {0, 1, std::numeric_limits<unsigned long>::max(), 1234567};
      e.push_back(pool[i % 4]);
    } else {
      // Holds values whose text is easily lost: a negative zero, NaN, an infinity, the smallest
      // subnormal, the largest finite double, and 0.1 and 1.0 / 3, which have no exact binary
      // form.
      double const pool[] = {0.1, -0.0,   NAN, -INFINITY, 5e-324, 1.7976931348623157e308,
                             2.5, 1.0 / 3};
      e.push_back(pool[i % 8]);
    }
  }
  return e;
}

TYPED_TEST(RoundTrip, ValueTokensValue) {
  using T = TypeParam;
  std::vector<std::vector<unsigned long>> const sizes = {{0, 0}, {1, 1}, {2, 3}, {2, 3, 4}};
  std::vector<std::string> units = {"1"};
  // Only double gets real units; the reader answers a unit on an integer with InvalidTypeForUnit.
  if (std::is_same_v<T, double>) units = {"1", "m", "kg*m^2/s^2"};
  ValueTokensToValue const reader;
  for (auto const& dims : sizes) {
    for (auto const& u : units) {
      // Starts at 1 for the product: {0, 0} gives 0 elements and {2, 3, 4} gives 24.
      std::size_t n = 1;
      for (auto d : dims) n *= d;
      Value const v = make_value<T>(dims, elements<T>(n), u);
      Tokens const t = value_to_value_tokens(v);
      auto const back = reader(t);
      ASSERT_TRUE(back) << dims.size() << " dims, unit " << u;
      EXPECT_EQ(*back, v);
      EXPECT_EQ(back->data().id(), v.data().id());
      // Token-exact as well: -0 keeps its sign, NaN its.
      EXPECT_EQ(value_to_value_tokens(*back), t);
    }
  }
}

// Under a global locale that groups digits, the classic texts the writer gives
// read, and so do texts grouped the locale's way, which older writers gave.
// The classic locale reads no grouped text, as before.
TEST(ValueTokensToValue, GroupingLocales) {
  constexpr unsigned long kMaxIndex = std::numeric_limits<unsigned long>::max();
  struct Grouped {
    std::string text;  // '#' stands for the locale's thousands separator
    Value value;
  };
  std::vector<Grouped> const grouped = {
      {"'integer', 2, 1, 3, -1#234, 2#147#483#647, -2#147#483#648, '1'",
       make_value<int>({1, 3}, {-1234, 2147483647, -2147483647 - 1})},
      {"'index', 2, 1, 2, 1#234#567, 18#446#744#073#709#551#615, '1'",
       make_value<unsigned long>({1, 2}, {1234567, kMaxIndex})},
      {"'logical', 2, 1, 1, 1#000, '1'", make_value<bool>({1, 1}, {true})},
      {"'double', 2, 1#000, 0, 'm'", make_value<double>({1000, 0}, {}, "m")},
  };
  // Replaces the marks before splitting. With a comma as separator, "1#234" becomes "1,234" and
  // stays one token, because tokens() splits only at a comma followed by a blank.
  auto with_separator = [](std::string text, char sep) {
    for (char& ch : text)
      if (ch == '#') ch = sep;
    return tokens(text);
  };
  // Elements and an extent of 1000 or more, since smaller numbers have no digits to group.
  std::vector<Value> const values = {
      make_value<int>({1, 2}, {-1234567, 1000}),
      make_value<unsigned long>({1, 2}, {1234567, kMaxIndex}),
      make_value<double>({1000, 1}, std::vector<double>(1000, 0.5), "m"),
  };
  ValueTokensToValue const reader;
  for (auto const& locale : d2test::grouping_locales()) {
    char const sep = std::use_facet<std::numpunct<char>>(locale.locale).thousands_sep();
    for (auto const& v : values) {
      // Written before the global locale changes, so here only the reading runs under the grouping
      // locale.
      Tokens const t = value_to_value_tokens(v);
      d2test::GlobalLocale const scope(locale.locale);
      auto const back = reader(t);
      ASSERT_TRUE(back) << locale.name;
      EXPECT_EQ(*back, v) << locale.name;
    }
    for (auto const& g : grouped) {
      Tokens const t = with_separator(g.text, sep);
      {
        // The inner block ends this scope before the same tokens are read again below, where the
        // throw is expected under the classic locale.
        d2test::GlobalLocale const scope(locale.locale);
        auto const back = reader(t);
        ASSERT_TRUE(back) << locale.name << ": " << g.text;
        EXPECT_EQ(*back, g.value) << locale.name << ": " << g.text;
      }
      EXPECT_THROW(reader(t), boost::bad_lexical_cast) << locale.name << ": " << g.text;
    }
  }
}

// The reader is the unit context: a derived reader resolves its own names.
struct WithSmoot : ValueTokensToValue {
  std::optional<units2::core::UnitDefinition> lookup(
      units2::core::UnitId const& name) const override {
    // Other names go to the base lookup, so the usual units keep working in the derived reader.
    if (name != "smoot") return ValueTokensToValue::lookup(name);
    units2::core::UnitDefinition d;
    d.dimension[static_cast<std::size_t>(units2::core::Base::Length)] = 1;
    d.scale = 1.7018;
    return d;
  }
};

// The same tokens give an empty result with the plain reader and a value with the derived one, so
// the name can only have come from the override. The unit keeps the written name "smoot" in its
// factors.
TEST(ValueTokensToValue, ReaderIsTheUnitContext) {
  Tokens const t = tokens("'double', 2, 1, 1, 3, 'smoot'");
  EXPECT_FALSE(ValueTokensToValue()(t));
  auto const v = WithSmoot()(t);
  ASSERT_TRUE(v);
  EXPECT_EQ(static_cast<std::string>(v->unit().info().factors()), "smoot");
}

}  // namespace
}  // namespace data2::core
