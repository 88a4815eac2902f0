/*
 * Pins down the two kinds of value token, string and numeric, and the token list that
 * value_to_value_tokens makes of a concrete value. The first tests build tokens by hand and fix
 * their order, equality, hash, fingerprint, rendering, copying, and the errors raised for a kind
 * index out of range. The later ones build values with make_value, turn them into tokens, and
 * compare the joined text or single tokens with what is expected. Some of these change the process
 * or global locale, which all tests in the process share, so the old one must be back before the
 * next test runs.
 */
#include <data2/core/tokens.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fingerprint.hpp"
#include "global_locale.hpp"
#include "peer.hpp"
#include "values.hpp"

namespace data2::core {
namespace {

using testing::make_value;

// The text is stored as given: num takes "a" or "m/s" as readily as digits, which lets the tests
// below give both kinds the same text.
ValueToken str(std::string s) { return ValueToken(StringValueToken(std::move(s))); }
ValueToken num(std::string s) { return ValueToken(NumericValueToken(std::move(s))); }

std::string rendered(std::vector<ValueToken> const& tokens) {
  std::string s;
  for (auto const& t : tokens) {
    // The separator depends on the text so far being non-empty, so a first token that rendered as
    // nothing would lose its comma. The lists rendered here start with a quoted type name.
    if (!s.empty()) s += ", ";
    s += as_zel(t);
  }
  return s;
}

using d2test::fingerprint;

// The ids fixed here, 0 for string and 1 for numeric, come back in the hash and the fingerprint
// below, so renumbering the kinds changes both.
TEST(ValueToken, DefaultIsEmptyStringToken) {
  ValueToken t;
  EXPECT_EQ(t.id(), 0u);
  EXPECT_EQ(t.text(), "");
  EXPECT_EQ(t, str(""));
  EXPECT_EQ(num("7").id(), 1u);
}

// The result is a code: 0 for equal, 1 when the first token orders before the second, 2 when it
// orders after. The kind decides first, then the text. For "\xff" against "a" the bytes are 255
// and 97, giving 2; read as signed chars they would be -1 and 97, giving 1.
TEST(ValueToken, Compare) {
  struct Case {
    ValueToken a, b;
    std::uint8_t expected;
  };
  Case const cases[] = {
      {str("a"), str("a"), 0},
      {str("a"), num("a"), 1},  // string tokens order first, whatever the
                                // text
      {num("a"), str("a"), 2},
      {num("0"), str("9"), 2},
      {str("a"), str("b"), 1},
      {str("ab"), str("a"), 2},  // a proper prefix orders first
      {str(""), str("a"), 1},
      {str("\xff"), str("a"), 2},  // bytes compare unsigned
      {num("-1"), num("1"), 1},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Both equality functions must hold exactly where compare gives 0, or sorted and hashed
    // containers would disagree about duplicates.
    EXPECT_EQ(c.a == c.b, c.expected == 0) << c.a << " vs " << c.b;
    EXPECT_EQ(equal_ignore_annotation(c.a, c.b), c.expected == 0);
  }
}

TEST(ValueToken, HashIsTextHashCombinedWithKind) {
  for (auto const& text : {std::string(""), std::string("m/s"), std::string("\x80\xff")}) {
    // The expected hash is rebuilt in two steps: the text hash is combined into 0, then the kind
    // id into that result. Changing the order or the seed changes the hashes.
    std::uint64_t const content = combine(0, hash_bytes(text.data(), text.size()));
    EXPECT_EQ(hash_value(str(text)), combine(content, 0));
    EXPECT_EQ(hash_value(num(text)), combine(content, 1));
  }
  // Equal texts of different kinds hash apart.
  EXPECT_NE(hash_value(str("1")), hash_value(num("1")));
}

TEST(ValueToken, StripForgetsOnlyTheCache) {
  ValueToken t = num("2.5");
  // Hashing before the strip gives the token a cached hash to forget; the call after the strip
  // must arrive at the same number from the text.
  std::uint64_t const h = hash_value(t);
  ValueToken const before = t;
  strip_annotation_inplace(t);
  EXPECT_EQ(hash_value(t), h);
  EXPECT_EQ(t, before);
  EXPECT_EQ(compare(t, before), 0);
  EXPECT_EQ(fingerprint(t), fingerprint(before));
}

TEST(ValueToken, Fingerprint) {
  // A fingerprint is the kind id as eight bytes, highest first, followed by the raw text: 8 + 2 =
  // 10 bytes here. The length is passed because the constructor would otherwise stop at the first
  // zero byte, and the literal is split so that "12" is not read as part of the hex escape.
  EXPECT_EQ(fingerprint(num("12")), std::string("\0\0\0\0\0\0\0\x01"
                                                "12",
                                                10));
  EXPECT_EQ(fingerprint(str("m")), std::string("\0\0\0\0\0\0\0\0m", 9));
  EXPECT_EQ(fingerprint(str("")), std::string(8, '\0'));
}

TEST(ValueToken, Rendering) {
  struct Case {
    ValueToken token;
    std::string zel;
  };
  Case const cases[] = {
      {str("double"), "'double'"}, {str(""), "''"},   {str("it's"), "'it's'"},  // not doubled
      {num("2.5"), "2.5"},         {num("-5"), "-5"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(as_zel(c.token), c.zel);
    // Streaming a token must give the same text as as_zel, since the failure messages in these
    // tests print tokens that way.
    std::ostringstream os;
    os << c.token;
    EXPECT_EQ(os.str(), c.zel);
  }
}

TEST(ValueToken, CopyMoveAssign) {
  // Thirty digits exceed the small-string buffer of the common standard libraries, so the move
  // hands over heap storage. They also exceed a 64-bit integer, so the number has to be kept as
  // text.
  ValueToken a = num("123456789012345678901234567890");
  (void)hash_value(a);
  ValueToken b = a;
  EXPECT_EQ(b, a);
  ValueToken c = std::move(b);
  EXPECT_EQ(c, a);
  // A moved-from token holds an empty text and no stale hash of the old one.
  ValueToken e = num("123456789012345678901234567890");
  (void)hash_value(e);
  ValueToken f = std::move(e);
  // The comparison is with a fresh token of whatever text e now holds, so a hash cached before the
  // move would show up as a difference.
  EXPECT_EQ(hash_value(e), hash_value(num(e.text())));
  ValueToken d;
  d = c;
  EXPECT_EQ(d, a);
  // This assignment also changes the kind, from numeric to string. The check on c afterwards shows
  // that d held a copy and shared nothing with it.
  d = str("x");
  EXPECT_EQ(d, str("x"));
  EXPECT_EQ(c, a);
}

TEST(ValueToken, ForgedIndexIsRejected) {
  ValueToken bad = num("1");
  // Valid indexes are 0 and 1, so 2 names no kind. Construction from such a token reports "bad
  // visit", the other operations "invalid visit".
  detail::TestPeer::set_index(bad, 2);
  ValueToken const good = num("1");
  // The helper fails when nothing is thrown and compares the message exactly. An exception that is
  // not a std::logic_error passes through and fails the whole test.
  auto expect_logic = [](auto f, char const* what) {
    try {
      f();
      ADD_FAILURE() << "no exception, expected " << what;
    } catch (std::logic_error const& e) {
      EXPECT_STREQ(e.what(), what);
    }
  };
  expect_logic([&] { ValueToken copy(bad); }, "bad visit");
  // The constructor throws, so bad keeps its forged index for the calls that follow.
  expect_logic([&] { ValueToken moved(std::move(bad)); }, "bad visit");
  expect_logic([&] { (void)compare(bad, good); }, "invalid visit");
  expect_logic([&] { (void)compare(good, bad); }, "invalid visit");
  expect_logic([&] { (void)(bad == good); }, "invalid visit");
  expect_logic([&] { (void)hash_value(bad); }, "invalid visit");
  expect_logic([&] { (void)fingerprint(bad); }, "invalid visit");
  expect_logic([&] { strip_annotation_inplace(bad); }, "invalid visit");
  expect_logic([&] { (void)equal_ignore_annotation(bad, good); }, "invalid visit");
  expect_logic([&] { (void)as_zel(bad); }, "invalid visit");
  // The true index goes back before bad goes out of scope, so its destructor destroys the member
  // that was really constructed.
  detail::TestPeer::set_index(bad, 1);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A list reads: type name, number of dimensions, the extents, the elements in storage order, the
// unit. In the logical case the first 2 is the number of dimensions, the next two are the extents,
// and 1, 0, 0, 1 are the elements. With an extent of 0 the unit follows the extents directly.
TEST(ValueToValueTokens, Layout) {
  struct Case {
    char const* name;
    Value value;
    std::string rendered;
  };
  Case const cases[] = {
      {"double scalar with unit", make_value<double>({1, 1}, {2.5}, "m"),
       "'double', 2, 1, 1, 2.5, 'm'"},
      {"dimensionless", make_value<double>({1, 2}, {2, 0.5}), "'double', 2, 1, 2, 2, 0.5, '1'"},
      {"logical column-major", make_value<bool>({2, 2}, {true, false, false, true}),
       "'logical', 2, 2, 2, 1, 0, 0, 1, '1'"},
      {"integer", make_value<int>({1, 3}, {-5, 0, std::numeric_limits<int>::min()}),
       "'integer', 2, 1, 3, -5, 0, -2147483648, '1'"},
      {"index", make_value<unsigned long>({1, 2}, {0, std::numeric_limits<unsigned long>::max()}),
       "'index', 2, 1, 2, 0, 18446744073709551615, '1'"},
      {"empty", make_value<double>({0, 0}, {}, "s"), "'double', 2, 0, 0, 's'"},
      {"three dimensions", make_value<int>({1, 1, 2}, {1, 2}), "'integer', 3, 1, 1, 2, 1, 2, '1'"},
      {"double specials",
       make_value<double>({1, 8}, {kNaN, -kNaN, kInf, -kInf, -0.0, 0.1, 1e300, 5e-324}),
       "'double', 2, 1, 8, nan, -nan, inf, -inf, -0, 0.10000000000000001, 1.0000000000000001e+300, "
       "4.9406564584124654e-324, '1'"},
  };
  for (auto const& c : cases) {
    auto const tokens = value_to_value_tokens(c.value);
    EXPECT_EQ(rendered(tokens), c.rendered) << c.name;
    // Kinds: the type name and the unit are strings, everything between numbers.
    ASSERT_GE(tokens.size(), 3u);
    EXPECT_TRUE(tokens.front().is_string());
    EXPECT_TRUE(tokens.back().is_string());
    // Writing i + 1 < size leaves out the last token without subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i) EXPECT_TRUE(tokens[i].is_numeric());
  }
}

TEST(ValueToValueTokens, SizeIsDimensionsPlusElementsPlusThree) {
  Value const v = make_value<double>({2, 3, 4}, std::vector<double>(24, 1.0));
  // Three extents, 2 * 3 * 4 = 24 elements, and three more for the type name, the number of
  // dimensions and the unit: 30 tokens.
  EXPECT_EQ(value_to_value_tokens(v).size(), 3u + 24 + 3);
}

// Doubles must read as the classic "%.17g" writes them, for every bit pattern.
TEST(ValueToValueTokens, DoublesMatchPrintf) {
  // The fixed seed gives the same doubles on each run, so a failure can be repeated.
  std::mt19937_64 rng(20240611);
  // The list sits on the edges of %.17g: 1e-4 prints as a plain decimal and 1e-5 with an exponent,
  // as do 1e16 and 1e17 in turn. The last three are the smallest subnormal, the smallest normal
  // and the largest double.
  std::vector<double> xs = {1.0,
                            -1.0,
                            123456789012345678.0,
                            1e-5,
                            1e-4,
                            1e16,
                            1e17,
                            0.5,
                            2.0,
                            4.9406564584124654e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308};
  for (int i = 0; i < 5000; ++i) {
    std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // Infinities and NaNs are left to the Layout test; about one random pattern in 2048 is dropped
    // here.
    if (std::isfinite(x)) xs.push_back(x);
  }
  Value const v = make_value<double>({1, xs.size()}, xs);
  auto const tokens = value_to_value_tokens(v);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", 17, xs[i]);
    // Four tokens come before the elements: the type name, the number 2, and the extents 1 and n.
    // So element i is token 4 + i.
    ASSERT_EQ(tokens[4 + i].text(), buf);
  }
}

// Every number of the token list is written in the classic form whatever the
// global locale: integers, extents and counts as plain digits, never grouped.
TEST(ValueTokenText, IntegersIgnoreTheGlobalLocale) {
  constexpr int kMinInt = std::numeric_limits<int>::min();
  constexpr int kMaxInt = std::numeric_limits<int>::max();
  constexpr unsigned long kMaxIndex = std::numeric_limits<unsigned long>::max();
  struct Case {
    Value value;
    std::string text;  // the rendered tokens; empty: only compared with the classic locale
  };
  std::vector<Case> const cases = {
      {make_value<unsigned long>({1, 2}, {1234567, 12}), "'index', 2, 1, 2, 1234567, 12, '1'"},
      {make_value<unsigned long>({1, 1}, {kMaxIndex}),
       "'index', 2, 1, 1, 18446744073709551615, '1'"},
      {make_value<int>({1, 4}, {kMinInt, -1000, 1000, kMaxInt}),
       "'integer', 2, 1, 4, -2147483648, -1000, 1000, 2147483647, '1'"},
      {make_value<double>({1, 1}, {1234567.5}, "m"), "'double', 2, 1, 1, 1234567.5, 'm'"},
      {make_value<bool>({1000, 0, 1234}, {}), "'logical', 3, 1000, 0, 1234, '1'"},
      {make_value<double>({1, 1000}, std::vector<double>(1000, 2.5), "m^1000"), ""},
  };
  for (auto const& locale : d2test::grouping_locales()) {
    for (auto const& c : cases) {
      std::vector<ValueToken> const classic = value_to_value_tokens(c.value);
      std::vector<ValueToken> grouped;
      {
        // The block limits the grouping locale to the conversion, so the comparisons and messages
        // run outside it. The classic list was made before it began.
        d2test::GlobalLocale const scope(locale.locale);
        grouped = value_to_value_tokens(c.value);
      }
      EXPECT_EQ(grouped, classic) << locale.name << ": " << rendered(classic);
      if (!c.text.empty()) {
        EXPECT_EQ(rendered(grouped), c.text) << locale.name;
      }
    }
  }
}

// Under a decimal-comma process locale a double still writes a point: a comma
// would split the printed call's argument in two.
TEST(ProcessLocale, DoublesKeepTheirPoint) {
  char const* const saved = std::setlocale(LC_ALL, nullptr);
  // A later setlocale may overwrite the string that saved points to, hence the copy.
  std::string const previous = saved ? saved : "C";
  // A failed setlocale leaves the locale unchanged, so the skip has nothing to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no decimal-comma locale installed";
  Value const d = make_value<double>({1, 2}, {2.5, -0.125});
  std::string const text = rendered(value_to_value_tokens(d));
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(text, "'double', 2, 1, 2, 2.5, -0.125, '1'");
}

}  // namespace
}  // namespace data2::core
