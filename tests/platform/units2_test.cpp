/*
 * Follows units from text to converted numbers: texts are read into factors, the factors are
 * resolved into units, two units give a conversion, and a converter applies that to arrays in
 * place. Most tests walk a table of inputs and expected results, naming the current row in the
 * failure trace. Failure tests record an error if the call returns, and otherwise inspect the
 * exception it threw, often down to its key and arguments. Expected numbers are mostly compared
 * exactly, so the reference arithmetic has to round just as the converter does. The tests share
 * helpers but no mutable state, so they can run in any order.
 */
#include <units2/core/unit.hpp>

#include <lang/core/array.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using units2::core::Conversion;
using units2::core::ConversionMode;
using units2::core::Converter;
using units2::core::Exponent;
using units2::core::Factors;
using Form = units2::core::Conversion::Form;

// Works in two stages that fail differently: reading the text throws UnitSyntaxError, and
// resolving its names through the default context throws UndefinedUnit. Tests rely on this to tell
// the stages apart.
units2::core::Expr unit(std::string const& text) {
  return units2::core::Expr(units2::core::ContextGetter(), Factors(text));
}

// A missing argument makes at() throw and a non-string one makes std::get throw, so a message of
// the wrong shape fails the test instead of reading something invalid.
std::string arg(dorn::MessageException const& e, std::size_t i) {
  return std::get<std::string>(e.arguments().at(i));
}

// Joins whatever pieces the sink receives, so the result depends on the bytes and their order but
// not on how they were split into calls.
std::string fingerprint(units2::core::Expr const& e) {
  std::string out;
  std::function<void(char const*, unsigned long)> sink = [&](char const* p, unsigned long n) {
    // The explicit length matters because the data contains zero bytes, at which a C string append
    // would stop.
    out.append(p, n);
  };
  incorporate_data(sink, e);
  return out;
}

// x * a and then + b, each rounded to double on its own.
double two_roundings(double x, double a, double b) {
  // Storing the product in a volatile forces it to be rounded to double here. Without that, the
  // compiler could contract both operations into one fused multiply-add with a single rounding.
  volatile double t = x * a;
  return t + b;
}

TEST(Units2Text, ReadsAndWritesCanonicalText) {
  struct Case {
    char const* text;
    char const* canonical;
  };
  Case const cases[] = {
      {"m", "m"},
      {"m/s", "m/s"},
      {"kg*m^2/s^2", "kg*m^2/s^2"},
      {"  m / s ", "m/s"},
      {"\tm\t*\tkg", "kg*m"},
      {"s^-1", "1/s"},
      {"1/s", "1/s"},
      {"1", "1"},
      {"m*1", "m"},
      {"m/m", "1"},
      {"m^0", "1"},
      {"m*m", "m^2"},
      {"m^+2", "m^2"},
      {"m^(1/2)", "m^(1/2)"},
      {"m ^ ( 2 / 4 )", "m^(1/2)"},
      {"m^(-1/2)", "1/m^(1/2)"},
      {"m^(4/2)", "m^2"},
      {"(m/s)^2", "m^2/s^2"},
      {"(m^2)^(1/2)", "m"},
      {"m/(s*kg)", "m/(kg*s)"},
      {"m/s*kg", "kg*m/s"},  // left to right
      {"m/(s/kg)", "kg*m/s"},
      {"((m))", "m"},
      {"N*m", "N*m"},  // names sorted bytewise: upper case first
      {"1/(A*s)", "1/(A*s)"},
      {"km_2/x9", "km_2/x9"},  // the syntax does not look names up
  };
  // Each row is checked as bytes, as 16-bit text and by reading the canonical form again. For
  // example, "m ^ ( 2 / 4 )" must come out as "m^(1/2)", and that text must give equal factors.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Factors const f(std::string(c.text));
    EXPECT_EQ(std::string(f), c.canonical);
    std::string const canonical = c.canonical;
    EXPECT_EQ(std::u16string(f), std::u16string(canonical.begin(), canonical.end()));
    EXPECT_EQ(Factors(std::string(f)), f);  // the canonical text reads back
  }
}

TEST(Units2Text, NestingDepthIsNotLimitedByTheStack) {
  // A parser that recursed once per parenthesis would need 200000 nested calls here. The exponent
  // after the last bracket shows that the group is still usable as a whole once it has been
  // closed.
  std::size_t const depth = 200000;
  std::string const text = std::string(depth, '(') + "m" + std::string(depth, ')') + "^2";
  EXPECT_EQ(std::string(Factors(text)), "m^2");
}

TEST(Units2Text, SyntaxErrors) {
  struct Case {
    char const* text;
    char const* reason;
  };
  // Positions count from 1 in the text as given, spaces included, so the 'g' in "k g" is character
  // 3. In the last row the exponent is 2^62, and doubling it gives 2^63, one more than a signed
  // 64-bit integer holds.
  Case const cases[] = {
      {"", "empty unit text"},
      {"   ", "empty unit text"},
      {"m*", "unexpected end of text"},
      {"*m", "unexpected '*' at character 1"},
      {"m//s", "unexpected '/' at character 3"},
      {"(m", "missing ')'"},
      {"m)", "unexpected ')' at character 2"},
      {"()", "unexpected ')' at character 2"},
      {"2*m", "number other than 1 at character 1"},
      {"m^", "unexpected end of text"},
      {"m^x", "unexpected 'x' at character 3"},
      {"m^2^3", "unexpected '^' at character 4"},
      {"m^(1/0)", "zero denominator in exponent at character 6"},
      {"m^(1/-2)", "unexpected '-' at character 6"},
      {"m^(1/2", "unexpected end of text"},
      {"k g", "unexpected 'g' at character 3"},
      {"m.s", "unexpected '.' at character 2"},
      {"m\n", "unexpected '\n' at character 2"},
      {"m^99999999999999999999", "exponent out of range"},
      {"m^9223372036854775807*m", "exponent out of range"},
      {"(m^4611686018427387904)^2", "exponent out of range"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // Both entry points must reject the text with the same key, arguments and reason, so each row
    // runs once through the constructor and once through the checking function.
    for (bool check : {false, true}) {
      try {
        if (check) {
          units2::core::detail::CheckExprString(c.text);
        } else {
          Factors{std::string(c.text)};
        }
        ADD_FAILURE() << "no exception";
      } catch (units2::core::UnitSyntaxError const& e) {
        EXPECT_EQ(e.component(), "units2:core");
        EXPECT_EQ(e.key(), "UnitSyntaxError");
        // This is an ASSERT so that the test stops here rather than going on to read arguments
        // that do not exist.
        ASSERT_EQ(e.arguments().size(), 2u);
        EXPECT_EQ(arg(e, 0), c.text);
        EXPECT_EQ(arg(e, 1), c.reason);
      }
    }
  }
}

// Surrounding spaces survive and the unknown name foo is accepted: this check covers syntax only
// and neither normalises the text nor looks names up.
TEST(Units2Text, CheckExprStringReturnsTheTextUnchanged) {
  for (char const* text : {"m/s ", "  km/h", "foo^(1/2)", "1"})
    EXPECT_EQ(units2::core::detail::CheckExprString(text), text);
}

TEST(Units2Factors, FromMap) {
  // The exponent 2/4 reduces to 1/2 and s vanishes with its zero exponent. In the text, m comes
  // before kg although kg sorts first, because factors with negative exponents go behind the
  // slash.
  Factors::Map map{{"m", Exponent(2, 4)}, {"s", Exponent(0)}, {"kg", Exponent(-1)}};
  Factors const f(std::move(map));
  EXPECT_EQ(std::string(f), "m^(1/2)/kg");
  EXPECT_EQ(f.map().size(), 2u);  // zero exponents dropped
  EXPECT_TRUE(Factors(Factors::Map{{"m", Exponent(0)}}).empty());
  EXPECT_TRUE(Factors().empty());

  // Each bad name sits beside a valid one, so the constructor has to examine every key and name
  // the offending one in its error.
  for (char const* bad : {"m s", "", "2m", "m-1"}) {
    SCOPED_TRACE(bad);
    Factors::Map m{{"m", Exponent(1)}, {bad, Exponent(1)}};
    Factors::Map const before = m;
    try {
      Factors{std::move(m)};
      ADD_FAILURE() << "no exception";
    } catch (units2::core::UnitSyntaxError const& e) {
      EXPECT_EQ(arg(e, 0), bad);
      EXPECT_EQ(arg(e, 1), "not a unit name");
    }
    // std::move only offers the map. A constructor that throws must not have taken anything from
    // it, so the caller still holds the original contents.
    EXPECT_EQ(m, before);
  }
  // The integer constructor can hold an exponent that has no negation; such a
  // map could never be written back as text.
  Factors::Map m{{"m", Exponent(std::numeric_limits<std::int64_t>::min())}};
  Factors::Map const before = m;
  try {
    Factors{std::move(m)};
    ADD_FAILURE() << "no exception";
  } catch (units2::core::UnitSyntaxError const& e) {
    EXPECT_EQ(arg(e, 0), "m");
    EXPECT_EQ(arg(e, 1), "exponent out of range");
  }
  EXPECT_EQ(m, before);
  // One above the minimum is the most negative exponent whose negation fits in 64 bits. It can be
  // written with a positive exponent below the slash and read back.
  Factors const most{Factors::Map{{"m", Exponent(std::numeric_limits<std::int64_t>::min() + 1)}}};
  EXPECT_EQ(Factors(std::string(most)), most);
}

TEST(Units2Factors, ExponentIsNormalised) {
  struct Case {
    std::int64_t num, den, wantNum, wantDen;
  };
  // The reduced form keeps the sign in the numerator and the denominator positive, so 2/-4 becomes
  // -1/2, and zero is held as 0/1. One value then has just one representation.
  Case const cases[] = {{2, 4, 1, 2}, {2, -4, -1, 2}, {-3, -6, 1, 2}, {0, 7, 0, 1}, {6, 3, 2, 1}};
  for (auto const& c : cases) {
    Exponent const e(c.num, c.den);
    EXPECT_EQ(e.num(), c.wantNum);
    EXPECT_EQ(e.den(), c.wantDen);
  }
  EXPECT_THROW(Exponent(1, 0), std::invalid_argument);
  // The two-argument constructor refuses the minimum even over 1, unlike the integer constructor,
  // which accepts it and leaves the rejection to Factors.
  EXPECT_THROW(Exponent(std::numeric_limits<std::int64_t>::min(), 1), std::overflow_error);
}

TEST(Units2Expr, IdentityIsThatOfTheFactors) {
  // Groups of texts of one unit; different groups are different units.
  std::vector<std::vector<char const*>> const groups = {
      {"m^2", "m*m", "(m)^2", "m^3/m"},
      {"m/s", "1/s*m", "s^-1*m"},
      {"1", "m/m", "m^0"},
      {"km"},
      {"m"},
      {"N"},
      {"kg*m/s^2"},
      {"m^(1/2)", "m^(2/4)"},
  };
  // Visits every ordered pair of groups, a group with itself included, so equality, order, hash
  // and fingerprint are tested in both directions. N and kg*m/s^2 count as different because
  // identity follows the written factors, not the physical quantity.
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t h = 0; h < groups.size(); ++h) {
      for (char const* x : groups[g]) {
        for (char const* y : groups[h]) {
          SCOPED_TRACE(std::string(x) + " vs " + y);
          auto const a = unit(x);
          auto const b = unit(y);
          if (g == h) {
            EXPECT_TRUE(a == b);
            EXPECT_EQ(compare(a, b), 0);
            EXPECT_EQ(hash_value(a), hash_value(b));
            EXPECT_EQ(fingerprint(a), fingerprint(b));
          } else {
            EXPECT_FALSE(a == b);
            EXPECT_NE(compare(a, b), 0);
            // compare gives 0 for equal units, 1 when the first comes earlier and 2 when it comes
            // later, so swapping two different units must give results that add up to 3.
            EXPECT_EQ(compare(a, b) + compare(b, a), 3);  // antisymmetric
            // Different units may in general share a hash; this asks only that the few fixed
            // groups above do not collide.
            EXPECT_NE(hash_value(a), hash_value(b));
            EXPECT_NE(fingerprint(a), fingerprint(b));
          }
        }
      }
    }
  }
  EXPECT_TRUE(units2::core::Expr() == unit("1"));
  EXPECT_TRUE(units2::core::Expr().info().factors().empty());
  EXPECT_EQ(compare(unit("m"), unit("m^2")), 1);  // by name, then exponent value
  EXPECT_EQ(compare(unit("m^(1/2)"), unit("m")), 1);
  EXPECT_EQ(compare(unit("A"), unit("m")), 1);
  EXPECT_EQ(compare(unit("m"), unit("m*s")), 1);  // a proper prefix first
}

TEST(Units2Expr, FingerprintBytesAndText) {
  using namespace std::string_literals;
  // The layout is a four-byte big-endian factor count, then for each factor a four-byte name
  // length, the name, and the numerator and denominator in eight bytes each. The -1 of s is stored
  // as eight 0xff bytes. The s suffix on the literals keeps their embedded zeros.
  std::string const want =
      "\0\0\0\2"s  // two factors
      "\0\0\0\1m"s
      "\0\0\0\0\0\0\0\1"s
      "\0\0\0\0\0\0\0\1"s  // m^1
      "\0\0\0\1s"s
      "\xff\xff\xff\xff\xff\xff\xff\xff"s
      "\0\0\0\0\0\0\0\1"s;
  EXPECT_EQ(fingerprint(unit("m/s")), want);
  EXPECT_EQ(fingerprint(units2::core::Expr()), "\0\0\0\0"s);

  std::ostringstream os;
  os << unit("s^-2*kg*m^2");
  EXPECT_EQ(os.str(), "kg*m^2/s^2");
}

TEST(Units2Expr, UnknownNames) {
  // Exact names win over prefixed readings; only SI units take prefixes.
  for (char const* name : {"foo", "kmin", "ukg", "hPa", "kdegC", "mbar", "dh", "mm2", "M"}) {
    SCOPED_TRACE(name);
    try {
      // The known unit in front makes the text valid syntax with one name that resolves, so the
      // error must single out the name that does not.
      unit(std::string("m*") + name);
      ADD_FAILURE() << "no exception";
    } catch (units2::core::UndefinedUnit const& e) {
      EXPECT_EQ(e.component(), "units2:core");
      EXPECT_EQ(e.key(), "UndefinedUnit");
      ASSERT_EQ(e.arguments().size(), 1u);
      EXPECT_EQ(arg(e, 0), name);
    }
  }
}

TEST(Units2Expr, ContextResolvesNamesWhenTheUnitIsBuilt) {
  // Adds one name to the default context and hands all others on to it, so the s in "furlong/s"
  // still resolves.
  struct Furlongs : units2::core::ContextGetter {
    std::optional<units2::core::UnitDefinition> lookup(std::string const& name) const override {
      if (name != "furlong") return ContextGetter::lookup(name);
      // Starting from the definition of the metre gives the new unit the dimension of length; only
      // its scale then needs replacing.
      auto d = ContextGetter::lookup("m");
      d->scale = 201.168L;
      return d;
    }
  };
  // The context is a temporary that is gone after this statement. The conversion below still works
  // because the names were resolved during construction.
  units2::core::Expr const f(Furlongs(), Factors("furlong/s"));
  EXPECT_EQ(conversion(f, unit("m/s"), ConversionMode::Linear).a(), 201.168);
  EXPECT_THROW(unit("furlong"), units2::core::UndefinedUnit);
}

// Building such a unit does not throw. The unit carries its invalid state and a message, keeps its
// factors so it can still be shown, and raises InvalidUnit only when a conversion uses it on
// either side.
TEST(Units2Expr, AffineUnitsCombinedAreInvalid) {
  for (char const* text : {"degC*m", "degC^2", "degC/s", "1/degC", "degF^(1/2)", "degC*degF"}) {
    SCOPED_TRACE(text);
    auto const u = unit(text);
    EXPECT_FALSE(u.isValid());
    dorn::Message const m = u.invalidMessage();
    EXPECT_EQ(m.id().component(), "units2:core");
    EXPECT_EQ(m.id().key(), "InvalidUnit");
    ASSERT_EQ(m.id().arguments().size(), 2u);
    EXPECT_EQ(std::get<std::string>(m.id().arguments()[0]), std::string(Factors(text)));
    EXPECT_FALSE(u.info().factors().empty());
    try {
      conversion(u, unit("K"), ConversionMode::Linear);
      ADD_FAILURE() << "no exception";
    } catch (units2::core::InvalidUnit const& e) {
      EXPECT_EQ(e.key(), "InvalidUnit");
    }
    EXPECT_THROW(conversion(unit("K"), u, ConversionMode::Affine), units2::core::InvalidUnit);
  }
  // A lone degC or degF is valid, and so are products and powers of scales without an offset, such
  // as K*m and R^2. For these the message has an empty key.
  for (char const* text : {"degC", "degF", "K*m", "R^2", "1"}) {
    SCOPED_TRACE(text);
    auto const u = unit(text);
    EXPECT_TRUE(u.isValid());
    EXPECT_TRUE(u.invalidMessage().id().key().empty());
  }
}

struct ConversionCase {
  char const* from;
  char const* to;
  ConversionMode mode;
  Form form;
  double a, b;
};

// Compares the numbers exactly, not within a tolerance, so a row must state its expected value as
// a double that was rounded only once, for example as a quotient of two exact integers.
void expect_conversion(ConversionCase const& c) {
  SCOPED_TRACE(std::string(c.from) + " -> " + c.to +
               (c.mode == ConversionMode::Affine ? " affine" : " linear"));
  Conversion const k = conversion(unit(c.from), unit(c.to), c.mode);
  EXPECT_EQ(k.form(), c.form);
  EXPECT_EQ(k.a(), c.a);
  EXPECT_EQ(k.b(), c.b);
}

// The mode decides whether zero points count: degC to K is the identity in linear mode but adds
// 273.15 in affine mode. For degF to degC, (x - 32) * 5/9 expands to x * 5/9 - 160/9, which gives
// the two numbers in that row.
TEST(Units2Conversion, Temperatures) {
  auto const L = ConversionMode::Linear;
  auto const A = ConversionMode::Affine;
  // Expected factors are the correctly rounded values of the exact rationals.
  ConversionCase const cases[] = {
      {"degC", "K", L, Form::Identity, 1, 0},
      {"degC", "K", A, Form::Offset, 1, 27315.0 / 100},
      {"K", "degC", A, Form::Offset, 1, -27315.0 / 100},
      {"degC", "degF", L, Form::Scale, 9.0 / 5, 0},
      {"degC", "degF", A, Form::ScaleOffset, 9.0 / 5, 32},
      {"degF", "degC", A, Form::ScaleOffset, 5.0 / 9, -160.0 / 9},
      {"K", "degF", A, Form::ScaleOffset, 9.0 / 5, -45967.0 / 100},
      {"degF", "K", A, Form::ScaleOffset, 5.0 / 9, 45967.0 / 180},
      {"degF", "R", A, Form::Offset, 1, 45967.0 / 100},
      {"R", "K", A, Form::Scale, 5.0 / 9, 0},
      {"degC", "degC", A, Form::Identity, 1, 0},
  };
  for (auto const& c : cases) expect_conversion(c);
}

TEST(Units2Conversion, Scaled) {
  auto const L = ConversionMode::Linear;
  auto const A = ConversionMode::Affine;
  // The factors follow from the scales of both sides: km/h to m/s is 1000/3600, which reduces to
  // 5/18. Pairs with equal scales, such as mL and cm^3, must yield the identity form and not a
  // scaling by 1.
  ConversionCase const cases[] = {
      {"mm", "m", L, Form::Scale, 1.0 / 1000, 0},
      {"m", "mm", L, Form::Scale, 1000, 0},
      {"mm", "m", A, Form::Scale, 1.0 / 1000, 0},  // no offsets among linear units
      {"km/h", "m/s", L, Form::Scale, 5.0 / 18, 0},
      {"m/s", "km/h", L, Form::Scale, 18.0 / 5, 0},
      {"h", "s", L, Form::Scale, 3600, 0},
      {"d", "h", L, Form::Scale, 24, 0},
      {"min", "s", L, Form::Scale, 60, 0},
      {"g", "kg", L, Form::Scale, 1.0 / 1000, 0},
      {"L", "m^3", L, Form::Scale, 1.0 / 1000, 0},
      {"mL", "cm^3", L, Form::Identity, 1, 0},
      {"kN*m", "J", L, Form::Scale, 1000, 0},
      {"bar", "Pa", L, Form::Scale, 1e5, 0},
      {"MPa", "bar", L, Form::Scale, 10, 0},
      {"MHz", "1/s", L, Form::Scale, 1e6, 0},
      {"mcd", "cd", L, Form::Scale, 1.0 / 1000, 0},
      {"mT", "T", L, Form::Scale, 1.0 / 1000, 0},
      {"mmol", "mol", L, Form::Scale, 1.0 / 1000, 0},
      {"V*A", "W", L, Form::Identity, 1, 0},
      {"ohm*A", "V", L, Form::Identity, 1, 0},
      {"Bq", "Hz", L, Form::Identity, 1, 0},
      {"mSv", "Gy", L, Form::Scale, 1.0 / 1000, 0},
      {"lx*m^2", "cd*sr", L, Form::Identity, 1, 0},
      {"kat", "mol/s", L, Form::Identity, 1, 0},
      {"m^(1/2)", "mm^(1/2)", L, Form::Scale, std::sqrt(1000.0), 0},
      {"1", "1", L, Form::Identity, 1, 0},
  };
  for (auto const& c : cases) expect_conversion(c);
  // Pi has no exact double, so these two factors are compared to within a few units in the last
  // place. One revolution per minute is 2 pi radians in 60 seconds.
  EXPECT_DOUBLE_EQ(conversion(unit("rpm"), unit("rad/s"), L).a(), 2 * M_PI / 60);
  EXPECT_DOUBLE_EQ(conversion(unit("deg"), unit("rad"), L).a(), M_PI / 180);
}

TEST(Units2Conversion, Failures) {
  struct Case {
    char const* from;
    char const* to;
  };
  // Angles keep a dimension of their own here, so rad does not convert to 1 and Hz does not
  // convert to rpm, even though rpm converts to rad/s.
  Case const cases[] = {{"m", "s"}, {"degC", "m"}, {"rad", "1"}, {"Hz", "rpm"}, {"N", "kg*m/s"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    try {
      conversion(unit(c.from), unit(c.to), ConversionMode::Affine);
      ADD_FAILURE() << "no exception";
    } catch (units2::core::IncompatibleUnits const& e) {
      EXPECT_EQ(e.component(), "units2:core");
      EXPECT_EQ(e.key(), "IncompatibleUnits");
      ASSERT_EQ(e.arguments().size(), 2u);
      EXPECT_EQ(arg(e, 0), std::string(Factors(c.from)));
      EXPECT_EQ(arg(e, 1), std::string(Factors(c.to)));
    }
  }
  // The mode is checked even when both units are the same and no factor would be needed.
  EXPECT_THROW(conversion(unit("m"), unit("m"), static_cast<ConversionMode>(2)),
               std::invalid_argument);
  // A factor beyond the double range would turn every element into inf or 0.
  EXPECT_THROW(conversion(unit("Tm^400"), unit("m^400"), ConversionMode::Linear), std::range_error);
  // A unit converts to itself exactly even when its own scale leaves the range.
  EXPECT_EQ(conversion(unit("nm^812"), unit("nm^812"), ConversionMode::Affine).form(),
            Form::Identity);
}

TEST(Units2Converter, RewritesEveryArrayByItsForm) {
  // The negative zero shows whether a form performs more arithmetic than it should: adding 0.0 to
  // it would turn it into positive zero.
  std::vector<double> const xs = {0, 100, -40, 37.5, 1e-300, -0.0, 98.6, 1.0 / 3};
  for (auto [from, to] : {std::pair{"degC", "degF"},
                          {"degF", "degC"},
                          {"degF", "K"},
                          {"K", "degC"},
                          {"km/h", "m/s"},
                          {"m", "m"}}) {
    SCOPED_TRACE(std::string(from) + " -> " + to);
    Conversion const c = conversion(unit(from), unit(to), ConversionMode::Affine);
    // Lengths around the converter's block of 8: whole blocks, a tail, both.
    std::vector<std::vector<double>> arrays = {xs, {}, {xs.rbegin(), xs.rend()}};
    for (std::size_t n : {1, 7, 9, 17}) {
      std::vector<double> v;
      // The eight inputs repeat in the longer arrays, and adding the index keeps the repeats
      // distinct, so an element written to the wrong place shows up. At index 16 the value is 0 +
      // 16.
      for (std::size_t i = 0; i < n; ++i) v.push_back(xs[i % xs.size()] + static_cast<double>(i));
      arrays.push_back(v);
    }
    // The converter overwrites the arrays in place, so the inputs are copied first to compute the
    // expected values from.
    auto const before = arrays;
    // One call covers the whole range, with an empty array between filled ones.
    Converter(c).apply(arrays.begin(), arrays.end());
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      ASSERT_EQ(arrays[k].size(), before[k].size());
      for (std::size_t i = 0; i < arrays[k].size(); ++i) {
        double const x = before[k][i];
        double want = x;
        switch (c.form()) {
          case Form::Identity:
            break;
          case Form::Scale:
            want = x * c.a();
            break;
          case Form::ScaleOffset:
            want = two_roundings(x, c.a(), c.b());
            break;
          case Form::Offset:
            want = x + c.b();
            break;
        }
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(arrays[k][i]), std::signbit(want)) << x;
        EXPECT_EQ(arrays[k][i], want) << x;
      }
    }
  }
  std::vector<std::vector<double>> temps = {{0, 100, -40}};
  Converter(conversion(unit("degC"), unit("degF"), ConversionMode::Affine))
      .apply(temps.begin(), temps.end());
  EXPECT_EQ(temps[0], (std::vector<double>{32, 212, -40}));
}

TEST(Units2Converter, ScaleAndOffsetAreRoundedSeparately) {
  // Find inputs where a fused multiply-add would round differently and check
  // that the converter gives the two-rounding result there.
  Conversion const c = conversion(unit("degF"), unit("degC"), ConversionMode::Affine);
  ASSERT_EQ(c.form(), Form::ScaleOffset);
  std::vector<double> xs;
  for (int i = 0; i < 1000 && xs.size() < 20; ++i) {
    double const x = 0.1 * i + 0.013;
    // std::fma rounds x * a + b once, while two_roundings also rounds the product. Only inputs
    // where the two results differ can show which way the converter computes.
    if (std::fma(x, c.a(), c.b()) != two_roundings(x, c.a(), c.b())) xs.push_back(x);
  }
  // Without a single such input the comparison loop below would pass without testing anything.
  ASSERT_FALSE(xs.empty());
  std::vector<std::vector<double>> arrays = {xs};
  Converter(c).apply(arrays.begin(), arrays.end());
  for (std::size_t i = 0; i < xs.size(); ++i)
    EXPECT_EQ(arrays[0][i], two_roundings(xs[i], c.a(), c.b())) << xs[i];
}

// Every unit text from reading to a resolved unit: the outcome, and what the
// failure names.
TEST(Units2Expr, TextsFromReadingToResolution) {
  // NotValid means the unit was built but reports itself unusable, whereas Syntax and Unknown
  // stand for the two exceptions that prevent it from being built.
  enum Outcome { Valid, NotValid, Syntax, Unknown };
  struct Case {
    char const* text;
    Outcome outcome;
    // Syntax rows leave this empty because their handler compares the error with the input text
    // instead.
    char const* detail;  // canonical text, or the unknown name
  };
  Case const cases[] = {
      {"m/s", Valid, "m/s"},
      {"kg*m^2/s^2", Valid, "kg*m^2/s^2"},
      {"1/s", Valid, "1/s"},
      {"1", Valid, "1"},
      {"m^(1/2)", Valid, "m^(1/2)"},
      {"us", Valid, "us"},
      {"mg/dL", Valid, "mg/dL"},
      {"kW*h", Valid, "h*kW"},
      {"degC", Valid, "degC"},
      {"degF", Valid, "degF"},
      {"mK", Valid, "mK"},
      {"Bq", Valid, "Bq"},
      {"mSv", Valid, "mSv"},
      {"kat", Valid, "kat"},
      {"lm/sr", Valid, "lm/sr"},
      {"lx", Valid, "lx"},
      {"rpm", Valid, "rpm"},
      {"degC*s", NotValid, "degC*s"},
      {"degF^2", NotValid, "degF^2"},
      {"m s", Syntax, ""},
      {"m/", Syntax, ""},
      {"m^1.5", Syntax, ""},
      {"3*m", Syntax, ""},
      {"meter", Unknown, "meter"},
      {"kkg", Unknown, "kkg"},
      {"Kmin", Unknown, "Kmin"},
      {"kdegF", Unknown, "kdegF"},
      {"kR", Unknown, "kR"},
      {"l", Unknown, "l"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      auto const u = unit(c.text);
      if (c.outcome == Syntax || c.outcome == Unknown) {
        ADD_FAILURE() << "no exception";
        continue;
      }
      std::ostringstream os;
      os << u;
      EXPECT_EQ(os.str(), c.detail);
      EXPECT_EQ(u.isValid(), c.outcome == Valid);
    } catch (units2::core::UnitSyntaxError const& e) {
      // The handlers check the expected outcome too, so an exception of the wrong kind fails the
      // row instead of passing unnoticed.
      EXPECT_EQ(c.outcome, Syntax);
      EXPECT_EQ(arg(e, 0), c.text);
    } catch (units2::core::UndefinedUnit const& e) {
      EXPECT_EQ(c.outcome, Unknown);
      EXPECT_EQ(arg(e, 0), c.detail);
    }
  }
}

TEST(Units2Expr, MessagesSayWhatIsWrong) {
  std::string const invalid = unit("degC*m").invalidMessage().formatted();
  // Looks only for the unit and the key phrase, so the wording around them can change without
  // breaking the test.
  EXPECT_NE(invalid.find("degC*m"), std::string::npos) << invalid;
  EXPECT_NE(invalid.find("combined with other units"), std::string::npos) << invalid;
  std::string const power = unit("degC^2").invalidMessage().formatted();
  EXPECT_NE(power.find("power other than 1"), std::string::npos) << power;
  try {
    unit("m/furlong");
    ADD_FAILURE() << "no exception";
  } catch (units2::core::UndefinedUnit const& e) {
    EXPECT_NE(std::string(e.what()).find("furlong"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("UndefinedUnit"), std::string::npos) << e.what();
  }
  // Exponents that each fit but whose dimension does not: the unit is named.
  try {
    // Both exponents are 2^62 and apply to the same dimension, length. Their sum is 2^63, which
    // overflows only when the dimensions are added up, after the text has been read successfully.
    unit("m^4611686018427387904*km^4611686018427387904");
    ADD_FAILURE() << "no exception";
  } catch (std::overflow_error const& e) {
    EXPECT_STREQ(e.what(),
                 "units2::core::Expr: a dimension exponent of the unit "
                 "'km^4611686018427387904*m^4611686018427387904' leaves the 64-bit range");
  }
}

TEST(Units2Converter, RewritesArraysOfTheArrayLibraryWithoutTouchingSharers) {
  namespace lc = lang::core;
  lc::Array<double> const original(lc::ArraySize{1, 2}, {0, 100});
  // The first element is a copy of original, the second has no elements and the third owns its own
  // data, so one call meets shared, empty and unshared storage.
  std::vector<lc::Array<double>> arrays = {original, lc::Array<double>(lc::ArraySize{0, 1}),
                                           lc::Array<double>(lc::ArraySize{2, 1}, {-40, 37})};
  Converter(conversion(unit("degC"), unit("degF"), ConversionMode::Affine))
      .apply(arrays.begin(), arrays.end());
  EXPECT_EQ(std::vector<double>(arrays[0].begin(), arrays[0].end()),
            (std::vector<double>{32, 212}));
  EXPECT_EQ(arrays[1].size().numElements(), 0u);
  EXPECT_EQ(std::vector<double>(arrays[2].begin(), arrays[2].end()),
            (std::vector<double>{-40, two_roundings(37, 9.0 / 5, 32)}));
  // The copy that shared storage with it detached before it was written.
  EXPECT_EQ(std::vector<double>(original.begin(), original.end()), (std::vector<double>{0, 100}));

  // Linear mode between temperature scales converts differences: no offset.
  lc::Array<double> diff(lc::ArraySize{1, 2}, {10, -5});
  // Two pointers serve as the iterator range, so a single array can be converted without a
  // container. The differences 10 and -5 are multiplied by 9/5 and give 18 and -9.
  Converter(conversion(unit("degC"), unit("degF"), ConversionMode::Linear)).apply(&diff, &diff + 1);
  EXPECT_EQ(std::vector<double>(diff.begin(), diff.end()), (std::vector<double>{18, -9}));
}

}  // namespace
