/*
 * Checks the dorn string, message and number helpers, mostly by running tables of inputs against
 * exact expected results. Input that must be refused goes through expect_message, which runs a
 * callable and compares the component, key and arguments of the MessageException it throws. Texts
 * are interned in a table that outlives the single TableString, so several tests compare data()
 * pointers and not just contents. One test changes the process-wide locale and puts it back before
 * it checks its results.
 */
#include <dorn/message.hpp>
#include <dorn/numeric.hpp>
#include <dorn/table_string.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace {

using dorn::MessageException;
using dorn::TableString;
using resource_core::MsgArgument;

// Runs f, which must throw a MessageException, and checks what it carries.
template <class F>
void expect_message(F&& f, std::string const& component, std::string const& key,
                    std::vector<MsgArgument> const& args) {
  // Returning normally is a failure, recorded inside the try. An exception of another type is not
  // caught here and reaches the test framework, which reports it.
  try {
    f();
    ADD_FAILURE() << "no exception for " << component << ":" << key;
  } catch (MessageException const& e) {
    EXPECT_EQ(e.component(), component);
    EXPECT_EQ(e.key(), key);
    // Arguments are compared in order and by kind as well as value: the number 2 and the text "2"
    // do not match.
    EXPECT_EQ(e.arguments(), args);
    // A search, not an equality, since the readable text before the bracketed tag differs with the
    // message and its arguments.
    EXPECT_NE(std::string(e.what()).find("[" + component + ":" + key + "]"), std::string::npos)
        << e.what();
  }
}

// ---------------------------------------------------------------- interning

TEST(TableString, EqualTextsShareOneRecord) {
  // Two strings with separate buffers, so equal data() pointers below can come only from the table
  // and not from a shared input address.
  std::string const a = "gain", b = "gain";
  TableString x(a.data(), a.size()), y(b.data(), b.size());
  EXPECT_TRUE(x == y);
  EXPECT_EQ(x.data(), y.data());
  EXPECT_NE(x.data(), a.data());  // the table holds its own copy
  EXPECT_EQ(x.str(), "gain");
  EXPECT_EQ(x.size(), 4u);
  EXPECT_EQ(x.data()[4], '\0');
  // A prefix and an extension of the interned text. A lookup that compared just the bytes both
  // texts have would take either for "gain".
  EXPECT_FALSE(x == TableString("gai", 3));
  EXPECT_FALSE(x == TableString("gain2", 5));
}

TEST(TableString, EmptyTextIsTheDefault) {
  TableString d;
  EXPECT_TRUE(d.empty());
  // A zero length with a real pointer, with a null pointer and from a default view all mean the
  // same empty text. It hashes to 0 and still has a readable terminator at data()[0].
  EXPECT_TRUE(d == TableString("", 0));
  EXPECT_TRUE(d == TableString(nullptr, 0));
  EXPECT_TRUE(d == TableString(std::string_view()));
  EXPECT_EQ(d.hash(), 0u);
  EXPECT_EQ(d.data()[0], '\0');
}

TEST(TableString, BytesAreTakenWhole) {
  // Embedded zero bytes and bytes above 0x7f are part of the text.
  TableString withZero(std::string_view("a\0b", 3));
  EXPECT_EQ(withZero.size(), 3u);
  EXPECT_FALSE(withZero == TableString("a", 1));
  EXPECT_TRUE(withZero == TableString(std::string_view("a\0b", 3)));
  // These two bytes differ in the top bit alone, so dropping that bit would merge them.
  EXPECT_FALSE(TableString("\xff", 1) == TableString("\x7f", 1));
}

TEST(TableString, HashIsTheRangeHashOfSignedBytes) {
  struct Case {
    std::string_view text;
    std::uint64_t hash;
  };
  // The expected hashes are fixed 64-bit numbers, so any change to the hash function fails here.
  // std::hash must return the same number as hash().
  Case const cases[] = {
      {"a", 0x3d38188654ef1dbfULL},
      {"abc", 0x591bb2c715e44a7bULL},
      {"gain", 0xa9e46f9160555738ULL},
      {"\xff", 0x0e94074ef0199f19ULL},  // -1, not 255
  };
  for (auto const& c : cases) {
    EXPECT_EQ(TableString(c.text).hash(), c.hash) << c.text;
    EXPECT_EQ(std::hash<TableString>{}(TableString(c.text)), c.hash);
  }
}

TEST(TableString, ManyTextsKeepTheirRecords) {
  // Enough texts to make the table grow several times; every earlier record
  // must still be found and unchanged.
  std::vector<TableString> first;
  for (int i = 0; i < 20000; ++i) first.emplace_back("many_" + std::to_string(i));
  // The second pass starts when all 20000 texts are in the table. Comparing pointers shows that
  // growth left the records where they were, which matters to whoever still holds an earlier
  // data() pointer.
  for (int i = 0; i < 20000; ++i) {
    std::string const text = "many_" + std::to_string(i);
    TableString again(text);
    ASSERT_EQ(again.data(), first[i].data()) << text;
    ASSERT_EQ(again.view(), text);
  }
}

TEST(TableString, CompareIsZeroExactlyForEqualTexts) {
  struct Case {
    std::string_view a, b;
    int sign;
  };
  // The order is by bytes first and by length only when one text is a prefix of the other: "ab"
  // comes before "b" although it is longer, and "Zeta" before "alpha" because 'Z' is 0x5a and 'a'
  // is 0x61.
  Case const cases[] = {
      {"abc", "abc", 0},
      {"", "", 0},
      {"a", "b", -1},
      {"b", "a", 1},
      {"ab", "a", 1},
      {"a", "ab", -1},
      {"", "a", -1},
      {"\x80", "a", -1},  // signed bytes
      {std::string_view("a\0", 2), "a", 1},
      {"ab", "b", -1},
      {"Zeta", "alpha", -1},
  };
  for (auto const& c : cases) {
    int const r = TableString(c.a).compare_(TableString(c.b));
    // Reduces the result to its sign, since the size of a nonzero result is not checked: -7
    // becomes 0 - 1 = -1, and 3 becomes 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// ---------------------------------------------------------------- checks

TEST(ZelIdCheck, AcceptsExactlyIdentifiers) {
  for (std::string_view ok : {"x", "X1", "gain_2", "a_", "mrdivide", "Z9_z"}) {
    dorn::ZelId id = dorn::detail::ZelIdCheck{}(ok.data(), ok.size());
    EXPECT_EQ(id.view(), ok);
    EXPECT_TRUE(id == dorn::detail::ZelIdCheck{}(ok.data(), ok.size()));
  }
  // The first character must be an ASCII letter, so a leading digit or underscore is refused, and
  // so are blanks, dots and the bytes of an accented letter.
  for (std::string_view bad : {"", "2x", "_a", "a-b", "a b", "a.b", " a", "a ", "\xc3\xa9t"}) {
    expect_message([&] { dorn::detail::ZelIdCheck{}(bad.data(), bad.size()); }, "dorn:strings",
                   "InvalidIdentifier", {std::string(bad)});
  }
  // Called without a text, the check gives the empty identifier, although the empty text passed
  // explicitly is refused above.
  EXPECT_TRUE(dorn::detail::ZelIdCheck{}().empty());
}

TEST(NumberStringCheck, AcceptsExactlyNumberLiterals) {
  for (std::string_view ok :
       {"0",        "12",         "-3",     "+4",   "1.",        ".5",       "1.25", "1e5",
        "1E+5",     "2.5e-3",     "-.5e10", "nan",  "NaN",       "-nan",     "+NAN", "nan()",
        "nan(abc)", "nan( x ,y)", "inf",    "-Inf", "+INFINITY", "infinity", "007"}) {
    dorn::NumberString n = dorn::detail::NumberStringCheck{}(ok.data(), ok.size());
    EXPECT_EQ(n.view(), ok);
  }
  // The whole text must be one literal. Blanks at either end, hexadecimal, a second sign, an
  // exponent without digits and anything after the closing parenthesis of nan(...) are refused;
  // inf takes no parentheses at all.
  for (std::string_view bad :
       {"",        "+",       "-",    ".",  "+.",    "e5",        "1e",    "1e+",   "1.2.3",
        "--1",     "+-1",     " 1",   "1 ", "1x",    "0x10",      "1,5",   "nan(",  "nan(x",
        "nan(x)y", "nan()()", "nanx", "in", "infin", "infinityx", "inf()", "1e5.0", "1d5"}) {
    expect_message([&] { dorn::detail::NumberStringCheck{}(bad.data(), bad.size()); },
                   "dorn:strings", "InvalidNumberString", {std::string(bad)});
  }
  // The default is "0" and not the empty text, because a NumberString has to hold a valid literal
  // and "" is not one.
  EXPECT_EQ(dorn::detail::NumberStringCheck{}().view(), "0");
  EXPECT_EQ(dorn::NumberString().view(), "0");
}

TEST(ParseIds, SplitsAtDots) {
  struct Case {
    std::string_view path;
    std::vector<std::string> ids;
  };
  Case const cases[] = {
      {"quorlex.ConcreteValue", {"quorlex", "ConcreteValue"}},
      {"a", {"a"}},
      {"a.b_1.C", {"a", "b_1", "C"}},
  };
  for (auto const& c : cases) {
    auto const ids = dorn::detail::parse_ids(c.path.data(), c.path.size());
    // An assertion, so that a wrong count ends the test before the loop indexes both lists.
    ASSERT_EQ(ids.size(), c.ids.size()) << c.path;
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i].str(), c.ids[i]);
  }
  // The error names the whole path.
  for (std::string_view bad : {"", ".", "a.", ".a", "a..b", "a.2b", "a .b"}) {
    expect_message([&] { dorn::detail::parse_ids(bad.data(), bad.size()); }, "dorn:strings",
                   "InvalidIdentifier", {std::string(bad)});
  }
}

TEST(IdPathTooShort, CarriesMinimumAndActual) {
  // The function returns the exception without throwing it, so the lambda below throws a copy. The
  // minimum is the first argument and the actual count the second.
  MessageException e = dorn::detail::id_path_too_short(2, 1);
  expect_message([&] { throw e; }, "dorn:strings", "IdPathTooShort",
                 {std::int64_t(2), std::int64_t(1)});
  EXPECT_EQ(e.message().formatted(),
            "The identifier path needs at least 2 identifier(s), but has 1.");
}

TEST(Lower, LowersAsciiOnly) {
  EXPECT_EQ(dorn::lower("POWER"), "power");
  EXPECT_EQ(dorn::lower("DotTrans_2"), "dottrans_2");
  EXPECT_EQ(dorn::lower(""), "");
  EXPECT_EQ(dorn::lower("\xc3\x89Z"), "\xc3\x89z");  // bytes above 0x7f unchanged
}

TEST(StringProxy, OwnsOrRefers) {
  dorn::ZelId const id = dorn::detail::ZelIdCheck{}("gain", 4);
  dorn::StringProxy<dorn::ZelId> own(id);
  // Built from std::cref, the proxy hands back the address of id itself, so id must outlive it.
  dorn::StringProxy<dorn::ZelId> ref(std::cref(id));
  EXPECT_TRUE(own.get() == id);
  EXPECT_EQ(&ref.get(), &id);
}

// ---------------------------------------------------------------- messages

TEST(Message, FormatsEachArgumentKind) {
  struct Case {
    resource_core::BaseMsgID id;
    std::string text;
  };
  auto make = [](char const* component, char const* key, std::vector<MsgArgument> args) {
    resource_core::BaseMsgID id(component, key);
    for (auto& a : args) id.addArgument(std::move(a));
    return id;
  };
  // In the unit message the C after the degree sign is written \x43, because in "\xb0C" the C
  // would be read as one more hexadecimal digit. In the IncompatibleUnits case the first '{1}' is
  // the inserted argument and the second is the placeholder left unfilled.
  Case const cases[] = {
      {make("tarvon:common:data2:core:expr", "SyntaxError", {std::string("1 +")}),
       "Syntax error in the expression '1 +'."},
      {make("tarvon:common:data2:core:expr", "InvalidNumberOfOperands",
            {std::string("add"), std::int64_t(2), std::int64_t(1)}),
       "The operator 'add' takes 2 operand(s), but 1 were given."},
      {make("tarvon:common:data2:core:types", "InvalidTypeForUnit",
            {std::u16string(u"int32"), std::u16string(u"\u00b0C")}),
       "A value of type 'int32' cannot have the unit '\xc2\xb0\x43'."},
      {make("lang:core", "InvalidExpressionsN", {std::int64_t(-3), std::int64_t(0)}),
       "Exactly -3 operand(s) are needed, but 0 were given."},
      {make("tarvon:common:data2:core:ref", "InvalidEmptyIndexing", {}),
       "Indexing needs at least one subscript."},
      // A missing argument leaves its placeholder; an argument is not scanned again.
      {make("units2:core", "IncompatibleUnits", {std::string("{1}")}),
       "The unit '{1}' cannot be converted to '{1}'."},
      // An unknown key still shows everything it carries.
      {make("some:component", "NoSuchKey",
            {std::int64_t(7), std::string("x"), std::u16string(u"y")}),
       "some:component:NoSuchKey(7, x, y)"},
      {make("tarvon:common:data2:core:expr", "NoSuchKey", {}),
       "tarvon:common:data2:core:expr:NoSuchKey()"},
  };
  for (auto const& c : cases) {
    dorn::Message const m(c.id);
    // Both output strings start with old content, so a formatter that appended instead of
    // replacing would fail.
    std::string s = "stale";
    m.formattedMessage_(s);
    EXPECT_EQ(s, c.text);
    std::u16string u = u"stale";
    m.formattedMessage_(u);
    EXPECT_EQ(u, fl::i18n::to_ustring(c.text));
    MessageException const e{dorn::Message(c.id)};
    EXPECT_EQ(std::string(e.what()), c.text + " [" + c.id.component() + ":" + c.id.key() + "]");
  }
}

TEST(Message, EveryCatalogKeyHasAText) {
  // An unknown key renders as "component:key(...)"; none of these may.
  struct Case {
    char const* component;
    std::vector<char const*> keys;
  };
  // The list is kept by hand: a key added to the catalog is checked here once it is entered.
  Case const cases[] = {
      {"tarvon:common:data2:core:expr", {"SyntaxError", "InvalidNumberOfOperands"}},
      {"tarvon:common:data2:core:types", {"InvalidUnit", "InvalidTypeForUnit"}},
      {"tarvon:common:data2:core:value",
       {"InvalidUnitedIndex", "InvalidIndexValue", "InvalidLinearAffineSpecification"}},
      {"tarvon:common:data2:core:ref",
       {"InvalidEmptyIndexing", "IndexExceedsMatrixDimensions", "IndexedArrayCannotBeResized",
        "IndexedMatrixCannotBeResized", "ColonIndexAssignElementCountMismatch",
        "IndexAssignElementCountMismatch", "SubsassignDimMismatch"}},
      {"dorn:strings", {"InvalidIdentifier", "InvalidNumberString", "IdPathTooShort"}},
      {"dorn:numeric", {"InvalidNumberText"}},
      {"units2:core", {"UndefinedUnit", "UnitSyntaxError", "IncompatibleUnits", "InvalidUnit"}},
      {"lang:core", {"InvalidExpressions1", "InvalidExpressionsN", "InvalidOpArity"}},
  };
  for (auto const& c : cases)
    for (char const* key : c.keys) {
      std::string const text =
          dorn::Message(resource_core::BaseMsgID(c.component, key)).formatted();
      // rfind with position 0 can match only at the very start, so a result of 0 means that the
      // text is the fallback form.
      EXPECT_NE(text.rfind(std::string(c.component) + ":", 0), 0u) << c.component << ":" << key;
      EXPECT_FALSE(text.empty());
    }
}

TEST(Message, ExceptionText) {
  resource_core::BaseMsgID id("dorn:numeric", "InvalidNumberText");
  id.addArgument(std::string("x"));
  MessageException const a{dorn::Message(id)};
  MessageException const b = a;  // NOLINT: the copy is the point
  // This compares the two pointers, not the characters: a copy shares the text of the exception it
  // was made from.
  EXPECT_EQ(a.what(), b.what());
  EXPECT_STREQ(b.what(), "'x' is not a number. [dorn:numeric:InvalidNumberText]");

  // A zero byte in an argument must not cut the key off what().
  resource_core::BaseMsgID zero("dorn:numeric", "InvalidNumberText");
  zero.addArgument(std::string("1\0", 2));
  MessageException const z{dorn::Message(zero)};
  // what() is a C string that ends at the first zero byte, so there the byte is spelled as a
  // backslash and "0". formatted() keeps the raw byte, hence the explicit length of 21 below.
  EXPECT_STREQ(z.what(), "'1\\0' is not a number. [dorn:numeric:InvalidNumberText]");
  EXPECT_EQ(z.message().formatted(), std::string("'1\0' is not a number.", 21));
}

TEST(ToUstring, DecodesUtf8AndWidensOtherBytes) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  // A sequence that is not valid UTF-8 is not dropped or replaced: its bytes become one UTF-16
  // unit apiece, so the two bytes of a cut-off euro sign give two units. The valid four-byte case
  // gives the pair D83D DE00.
  Case const cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xc2\xb0", u"\u00b0"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"\xff", u"\u00ff"},
      {"a\x80z", u"a\u0080z"},
      {"\xe2\x82", u"\u00e2\u0082"},                      // truncated sequence
      {"\xc0\xaf", u"\u00c0\u00af"},                      // overlong form
      {"\xed\xa0\x80", u"\u00ed\u00a0\u0080"},            // encoded surrogate
      {"\xf4\x90\x80\x80", u"\u00f4\u0090\u0080\u0080"},  // above U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (auto const& c : cases) EXPECT_EQ(fl::i18n::to_ustring(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(fl::i18n::to_ustring("\xe2\x82\xac"), u"\u20ac");
}

// ---------------------------------------------------------------- numbers

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(StringToDouble, ReadsNumbersCorrectlyRounded) {
  struct Case {
    char const* text;
    double value;
  };
  // Doubles near 2^53 are 2 apart, so 9007199254740993 lies midway between ...992 and ...994 and
  // goes to the even significand, ...992. At the bottom, 3e-324 is more than half the smallest
  // subnormal and rounds up to it, while 2e-324 is less than half and becomes 0.
  Case const cases[] = {
      {"2.5", 2.5},
      {"0.1", 0.1},
      {"-0", -0.0},
      {"+0", 0.0},
      {"+1.5", 1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e5", 1e5},
      {"1E-5", 1e-5},
      {"-2.5e+3", -2500.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      {"9007199254740995", 9007199254740996.0},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
      {"2.2250738585072011e-308", 2.225073858507201e-308},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"3e-324", 4.9406564584124654e-324},
      // Beyond the doubles: rounds to infinity or to zero, sign kept.
      {"1e400", INFINITY},
      {"-1e400", -INFINITY},
      {"1.7976931348623159e308", INFINITY},
      {"123456789e99999999999999999999", INFINITY},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"+0.000001e-320", 0.0},
      {"2e-324", 0.0},
      {"inf", INFINITY},
      {"-Inf", -INFINITY},
      {"+INFINITY", INFINITY},
      {"infinity", INFINITY},
  };
  // Compared as bit patterns because -0.0 == 0.0 holds for doubles, which would hide a lost sign.
  for (auto const& c : cases)
    EXPECT_EQ(bits(dorn_string_to_double(c.text)), bits(c.value)) << c.text;

  for (char const* text :
       {"nan", "NaN", "-nan", "+nan", "nan()", "nan(123)", "NAN(x y)", "-nan(+)"}) {
    double const v = dorn_string_to_double(text);
    EXPECT_TRUE(std::isnan(v)) << text;
    // What stands in the parentheses is not checked in the result, only the sign, which signbit
    // can read from a NaN.
    EXPECT_EQ(std::signbit(v), text[0] == '-') << text;
  }
}

TEST(StringToDouble, RoundTripsShortestAndSeventeenDigitTexts) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns reach the whole range of exponents, subnormals included. The fixed seed
    // repeats the same values on each run. Infinities and NaNs are skipped.
    double const x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) continue;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    // to_chars writes no terminator, so the view takes its length from r.ptr.
    ASSERT_EQ(bits(dorn_string_to_double(std::string_view(buf, r.ptr - buf))), bits(x));
    r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
    ASSERT_EQ(bits(dorn_string_to_double(std::string_view(buf, r.ptr - buf))), bits(x));
  }
}

TEST(StringToDouble, RejectsOtherText) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal: "1\0"sv has two bytes and must be refused,
  // whereas as a plain C string it would end after the valid "1".
  std::string_view const rejected[] = {
      ""sv,    " "sv,    " 1"sv,    "1 "sv,    "1x"sv,      "0x10"sv,  "0x1p3"sv, "+-1"sv,
      "-+1"sv, "--1"sv,  "++1"sv,   "+"sv,     "-"sv,       "."sv,     "e5"sv,    "1e"sv,
      "1e+"sv, "nan("sv, "nan(x"sv, "nan)x"sv, "nan(x)y"sv, "infin"sv, "in"sv,    "infinityy"sv,
      "1,5"sv, "+ 1"sv,  "1\n"sv,   "\t1"sv,   "1.5."sv,    "1e5e5"sv, "1\0"sv};
  for (std::string_view bad : rejected) {
    expect_message([&] { dorn_string_to_double(bad); }, "dorn:numeric", "InvalidNumberText",
                   {std::string(bad)});
  }
}

TEST(StringToDouble, IgnoresTheGlobalLocale) {
  char const* found = nullptr;
  for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE",
                           "fr_FR", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
    // A successful call already switches the C library's locale; a failed one changes nothing, so
    // skipping below leaves the process as it was.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
  // Sets the C++ global locale as well, so that neither a C library reader nor a newly made stream
  // would still see the classic decimal point.
  std::locale const previous = std::locale::global(std::locale(found));
  double const v = dorn_string_to_double("2.5");
  // The outcome is kept as a bool so that both locales are restored before any expectation runs. A
  // reader that followed the locale would accept "2,5" here.
  bool const commaRejected = [] {
    try {
      dorn_string_to_double("2,5");
      return false;
    } catch (MessageException const&) {
      return true;
    }
  }();
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(v, 2.5);
  EXPECT_TRUE(commaRejected);
}

// ---------------------------------------------------------------- helpers

TEST(Positive, RejectsNonPositiveValues) {
  EXPECT_EQ(dorn::Positive<unsigned long>(3).value(), 3u);
  EXPECT_EQ(static_cast<unsigned long>(dorn::Positive<unsigned long>(1)), 1u);
  // Caught by hand because the message text is checked too, which EXPECT_THROW cannot do.
  try {
    dorn::Positive<unsigned long> p(0);
    ADD_FAILURE() << "made a Positive from 0";
  } catch (dorn::Positive<unsigned long>::NonPositiveValueFound const& e) {
    EXPECT_STREQ(e.what(), "non-positive value found where a positive value was expected.");
  }
  EXPECT_THROW(dorn::Positive<int>(-1), dorn::Positive<int>::NonPositiveValueFound);
  // Every ordered comparison with NaN is false, so a check written as x <= 0 would let it through;
  // the value has to be refused unless x > 0 holds.
  EXPECT_THROW(dorn::Positive<double>(NAN), dorn::Positive<double>::NonPositiveValueFound);
}

TEST(ToInts, SplitsTheBitPatternHighFirst) {
  EXPECT_EQ(dorn::to_ints(1.0), std::make_pair(std::int32_t(0x3ff00000), std::int32_t(0)));
  EXPECT_EQ(dorn::to_ints(-0.0), std::make_pair(INT32_MIN, std::int32_t(0)));
  // The low half 0x89abcdef has its top bit set, so as a signed 32-bit number it is 2309737967 -
  // 4294967296 = -1985229329.
  EXPECT_EQ(dorn::to_ints(std::bit_cast<double>(0x0123456789abcdefULL)),
            std::make_pair(std::int32_t(0x01234567), std::int32_t(0x89abcdef - 0x100000000LL)));
}

}  // namespace
