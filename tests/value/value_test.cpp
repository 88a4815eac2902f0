/*
 * Exercises values, which pair array data with a unit, and types, which pair an array type with a
 * unit. Small builders at the top make the inputs, and thrown() turns an expected exception into
 * an object whose key, component and arguments can be checked. The tests then follow a value
 * through construction under the unit rule, sharing and moving out of its record, and conversion
 * to and from constants. Later groups use data as index positions or masks, compare, hash and
 * fingerprint it, and print it. Many are tables of cases run through one loop, with a trace naming
 * the failing row.
 */
#include <data2/core/value.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fingerprint.hpp"

namespace {

namespace lc = lang::core;
using data2::core::Type;
using data2::core::Value;
using data2::core::ValueData;

// Component names expected in message exceptions. Unit rule errors belong to the types component,
// and index errors to the value component.
constexpr char const* kTypes = "tarvon:common:data2:core:types";
constexpr char const* kValue = "tarvon:common:data2:core:value";

// Building an expression does not reject a combination such as degC*m. The result is merely not
// valid, and the refusal comes when a Value or Type is built from it.
units2::core::Expr unit(std::string const& text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}
units2::core::Expr dimensionless() { return unit("1"); }

std::u16string u16(std::string const& s) {
  return std::u16string(s.begin(), s.end());  // the tests' texts are ASCII
}
std::u16string factor_text(char const* text) {
  return static_cast<std::u16string>(units2::core::Factors(text));
}

lc::ArraySize dims(std::initializer_list<unsigned long> d) { return lc::ArraySize(d); }

template <class T>
ValueData data(lc::ArraySize size, std::initializer_list<T> elements) {
  // The elements are listed in storage order, the same linear order in which begin() to end()
  // visits them and in which mask positions are counted.
  return ValueData(lc::Array<T>(std::move(size), elements));
}
template <class T>
ValueData row(std::initializer_list<T> elements) {
  return data<T>(dims({1, elements.size()}), elements);
}

using d2test::collect;
using d2test::fingerprint;
std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  // The bytes must be read as unsigned. A negative char would make the shifted value negative and
  // index before the digits. The high half goes first, so the byte 0xfe becomes "fe".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

template <class T>
std::vector<T> elements(lc::Array<T> const& a) {
  // Copied into a vector so that the expected lists can be plain vectors and a failure prints the
  // elements.
  return std::vector<T>(a.begin(), a.end());
}
std::vector<unsigned long> extents(lc::ArraySize const& s) {
  return std::vector<unsigned long>(s.begin(), s.end());
}

// The message exception that f throws, or nothing.
template <class E, class F>
std::optional<E> thrown(F&& f) {
  // Only E and classes derived from it are caught; another exception passes through and fails the
  // calling test. The result is a copy of type E, so it outlives the handler but loses what a
  // derived class added.
  try {
    f();
  } catch (E const& e) {
    return e;
  }
  return std::nullopt;
}

double nan_with_payload(std::uint64_t payload) {
  // The constant has all exponent bits and the top fraction bit set, so the result is a quiet NaN
  // even with payload 0. The payload must stay within the low 51 bits, or it would reach the quiet
  // bit, the exponent or the sign.
  std::uint64_t bits = 0x7ff8000000000000ULL | payload;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The unit rule -------------------------------------------------------------

struct UnitCase {
  lc::type::Id id;
  char const* unit;
  enum { OK, INVALID_UNIT, INVALID_TYPE_FOR_UNIT } expect;
};

// A unit counts as dimensionless when its factors cancel, which is why INTEGER accepts m/m. An
// affine unit is fine alone, as degC is, but not multiplied or raised to a power.
UnitCase const kUnitCases[] = {
    {lc::type::DOUBLE, "m/s", UnitCase::OK},
    {lc::type::DOUBLE, "1", UnitCase::OK},
    {lc::type::DOUBLE, "degC", UnitCase::OK},
    {lc::type::LOGICAL, "1", UnitCase::OK},
    {lc::type::INTEGER, "m/m", UnitCase::OK},
    {lc::type::INDEX, "1", UnitCase::OK},
    {lc::type::LOGICAL, "m", UnitCase::INVALID_TYPE_FOR_UNIT},
    {lc::type::INTEGER, "m", UnitCase::INVALID_TYPE_FOR_UNIT},
    {lc::type::INDEX, "kg*m^2/s^2", UnitCase::INVALID_TYPE_FOR_UNIT},
    // Validity is checked first, so a non-double type with an invalid unit
    // reports the unit.
    {lc::type::DOUBLE, "degC*m", UnitCase::INVALID_UNIT},
    {lc::type::DOUBLE, "degC^2", UnitCase::INVALID_UNIT},
    {lc::type::INTEGER, "degC*m", UnitCase::INVALID_UNIT},
};

ValueData zeros(lc::type::Id id) { return ValueData(id, dims({1, 2})); }

// Runs build once and checks the outcome the case names. The lambda passed as build must use the
// unit and element type of the same case, since the expected texts are derived here from c and not
// from build.
void expect_unit_rule(UnitCase const& c, std::function<void()> const& build) {
  SCOPED_TRACE(std::string(c.unit) + " on type " + std::to_string(c.id));
  units2::core::Expr const u = unit(c.unit);
  switch (c.expect) {
    case UnitCase::OK:
      EXPECT_NO_THROW(build());
      break;
    case UnitCase::INVALID_UNIT: {
      auto e = thrown<Type::InvalidUnit>(build);
      // An ASSERT leaves only this helper, so the remaining cases of the caller's table still run.
      // It also has to come before the dereferences, because e is empty when nothing was thrown.
      ASSERT_TRUE(e);
      EXPECT_EQ(e->component(), kTypes);
      EXPECT_EQ(e->key(), "InvalidUnit");
      std::u16string invalid;
      // Fills the string with the unit library's UTF-16 message, which should arrive unchanged as
      // the only argument of the exception.
      u.invalidMessage().formattedMessage_(invalid);
      ASSERT_EQ(e->arguments().size(), 1u);
      EXPECT_EQ(std::get<std::u16string>(e->arguments()[0]), invalid);
      EXPECT_FALSE(invalid.empty());
      // The message is the unit library's one, not wrapped again around it.
      EXPECT_EQ(std::string(e->what()),
                u.invalidMessage().formatted() + " [" + kTypes + ":InvalidUnit]");
      break;
    }
    case UnitCase::INVALID_TYPE_FOR_UNIT: {
      auto e = thrown<Type::InvalidTypeForUnit>(build);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->component(), kTypes);
      EXPECT_EQ(e->key(), "InvalidTypeForUnit");
      ASSERT_EQ(e->arguments().size(), 2u);
      // The argument order matters to the message: first the user name of the element type, then
      // the text of the unit.
      EXPECT_EQ(std::get<std::u16string>(e->arguments()[0]),
                u16(lc::type::to_user_name(c.id).str()));
      EXPECT_EQ(std::get<std::u16string>(e->arguments()[1]), factor_text(c.unit));
      break;
    }
  }
}

TEST(UnitRule, ValueConstructors) {
  for (auto const& c : kUnitCases) {
    units2::core::Expr const u = unit(c.unit);
    ValueData const d = zeros(c.id);
    // Three ways into the same rule: the constructor from data, the check on its own, and the
    // constructor from a constant. Each must refuse with the same exception, so a path that
    // skipped the check would show up here.
    expect_unit_rule(c, [&] { Value v(d, u); });
    expect_unit_rule(c, [&] { Value::check_(d, u); });
    expect_unit_rule(c, [&] { Value v(data2::core::to_constant(d), u); });
  }
}

TEST(UnitRule, TypeConstructors) {
  for (auto const& c : kUnitCases) {
    units2::core::Expr const u = unit(c.unit);
    expect_unit_rule(c, [&] { Type t(lc::ArrayType(c.id, dims({2, 3})), u); });
    expect_unit_rule(c, [&] { Type::check_(lc::ArrayType(c.id, dims({2, 3})), u); });
    expect_unit_rule(c, [&] { Type t(c.id, dims({2, 3}), u); });
    // This form takes no size and makes a scalar type. It needs its own case because it reaches
    // the rule without an explicit array type.
    expect_unit_rule(c, [&] { Type t(c.id, u); });
  }
}

TEST(UnitRule, SupportsUnitOnlyForDouble) {
  EXPECT_FALSE(Type::supportsUnit(lc::type::LOGICAL));
  EXPECT_FALSE(Type::supportsUnit(lc::type::INTEGER));
  EXPECT_FALSE(Type::supportsUnit(lc::type::INDEX));
  EXPECT_TRUE(Type::supportsUnit(lc::type::DOUBLE));
}

TEST(UnitRule, BuiltValueAndTypeKeepTheirFields) {
  units2::core::Expr const m = unit("m");
  ValueData const d = row<double>({1, 2});
  Value const v(d, m);
  EXPECT_EQ(v.data(), d);
  EXPECT_EQ(v.unit(), m);

  Type const t = data2::core::type(v);
  EXPECT_EQ(t.arrayType(), lc::ArrayType(lc::type::DOUBLE, dims({1, 2})));
  EXPECT_EQ(t.unit(), m);

  Type const scalar(lc::type::INTEGER, dimensionless());
  // Sizes compare equal regardless of trailing ones, so five ones describe the same scalar size as
  // two.
  EXPECT_EQ(scalar.arrayType(), lc::ArrayType(lc::type::INTEGER, dims({1, 1, 1, 1, 1})));
}

// Value() and the data moved out of a value ----------------------------------

TEST(ValueBasics, DefaultIsEmptyLogicalColumnWithoutUnit) {
  Value const v;
  EXPECT_EQ(v.data().id(), lc::type::LOGICAL);
  // The size is really stored with two extents, 0 and 1, as the fingerprint of ValueData() shows.
  // The comparison holds because the further ones are ignored.
  EXPECT_EQ(v.data().size(), dims({0, 1, 1, 1, 1}));
  EXPECT_TRUE(v.unit().info().factors().empty());
  EXPECT_EQ(v.unit(), dimensionless());
  EXPECT_EQ(to_user_string(v), lc::Array<bool>(dims({0, 1})).toUserString());
  EXPECT_EQ(ValueData(), v.data());
}

TEST(ValueBasics, NewDataOfAnElementType) {
  for (lc::type::Id id :
       {lc::type::LOGICAL, lc::type::INTEGER, lc::type::INDEX, lc::type::DOUBLE}) {
    ValueData const d(id, dims({2, 3}));
    EXPECT_EQ(d.id(), id);
    EXPECT_EQ(d.size(), dims({2, 3}));
  }
  // Data made from an element type and a size alone starts out with zero elements.
  EXPECT_EQ(ValueData(lc::type::DOUBLE, dims({1, 2})), row<double>({0, 0}));
  // The element types are numbered 0 to 3, so these are the nearest values outside on either side.
  // They must be refused, not mapped to some array type.
  for (int bad : {-1, 4}) {
    auto e = thrown<std::logic_error>([&] {
      ValueData d(static_cast<lc::type::Id>(bad), dims({1, 1}));
    });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "bad visit");
  }
}

TEST(ValueBasics, DataOutOfASharedValueLeavesTheOtherHolderAlone) {
  Value const a(row<double>({1, 2, 3}), unit("m"));
  Value b = a;
  EXPECT_TRUE(b.same_record(a));
  EXPECT_EQ(a.use_count(), 2);

  // The record is shared with a, so taking the data must not empty it. Afterwards b has let go of
  // the record, which is why the count of a falls from 2 to 1.
  ValueData const out = std::move(b).data();
  EXPECT_EQ(out, row<double>({1, 2, 3}));
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(a.data(), row<double>({1, 2, 3}));
  EXPECT_EQ(a.unit(), unit("m"));
}

TEST(ValueBasics, DataOutOfASoleValueKeepsTheStorage) {
  ValueData const d = row<double>({1, 2, 3});
  // The address is taken before the value is built. Finding it again at the end shows that neither
  // the constructor nor the move out of v copied the elements, although d still holds the same
  // array.
  double const* storage = get<lc::Array<double>>(d).begin();
  Value v(d, unit("m"));
  ValueData const out = std::move(v).data();
  EXPECT_EQ(get<lc::Array<double>>(out).begin(), storage);
}

// Constants -------------------------------------------------------------------

TEST(Constants, ArrayConstantsRoundTrip) {
  // One array of each element type, plus an empty 0 by 0 array, whose element type and size have
  // to survive without any elements to carry them.
  ValueData const cases[] = {row<bool>({true, false}), row<int>({-1, 2}),
                             row<unsigned long>({7, 8}), row<double>({0.5, 1.5}),
                             ValueData(lc::Array<double>(dims({0, 0})))};
  for (auto const& d : cases) {
    SCOPED_TRACE(static_cast<int>(d.id()));
    lc::Constant const c = data2::core::to_constant(d);
    ValueData const back(c);
    EXPECT_EQ(back.id(), d.id());
    EXPECT_EQ(back, d);
    // Converting a value drops its unit, so a dimensionless value gives the same constant as its
    // bare data.
    EXPECT_EQ(data2::core::to_constant(Value(d, dimensionless())), c);
  }
}

TEST(Constants, ScalarsAndTuplesAreNotArrayConstants) {
  lc::Constant const cases[] = {lc::Constant(true), lc::Constant(3), lc::Constant(3ul),
                                lc::Constant(2.5), lc::Constant(lc::Tuple())};
  for (auto const& c : cases) {
    // A scalar constant is not widened to a 1 by 1 array. Even lc::Constant(3) is refused, and the
    // caller has to supply an array constant.
    auto e = thrown<ValueData::InvalidConstant>([&] { ValueData d(c); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "ValueData:InvalidConstant");
    // The constant is rejected before any unit is looked at.
    EXPECT_TRUE(thrown<ValueData::InvalidConstant>([&] { Value v(c, unit("m")); }));
  }
}

TEST(Constants, ScalarConstantOfOneElement) {
  struct Case {
    ValueData data;
    lc::ScalarConstant expected;
  };
  // What counts is having exactly one element, not having two extents, so a 1 by 1 by 1 array
  // qualifies too.
  Case const cases[] = {
      {row<bool>({true}), lc::ScalarConstant(true)},
      {row<int>({-4}), lc::ScalarConstant(-4)},
      {row<unsigned long>({9}), lc::ScalarConstant(9ul)},
      {data<double>(dims({1, 1, 1}), {2.5}), lc::ScalarConstant(2.5)},
  };
  for (auto const& c : cases) {
    EXPECT_TRUE(is_scalar(c.data));
    EXPECT_EQ(data2::core::to_scalar_constant(c.data), c.expected);
  }
}

TEST(Constants, NotAScalar) {
  // Both ways to fail are covered: no element at all and more than one. The two equal elements in
  // the last case show that the count decides, not the contents.
  ValueData const cases[] = {ValueData(), ValueData(lc::Array<int>(dims({0, 0}))),
                             row<double>({1, 2}), data<bool>(dims({2, 1}), {true, true})};
  for (auto const& d : cases) {
    EXPECT_FALSE(is_scalar(d));
    auto e = thrown<ValueData::NotAScalar>([&] { data2::core::to_scalar_constant(d); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "ValueData:NotAScalar");
  }
}

TEST(Constants, ArrayTypeOfData) {
  ValueData const d = data<int>(dims({2, 3}), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(array_type(d), lc::ArrayType(lc::type::INTEGER, dims({2, 3})));
}

// Index positions -------------------------------------------------------------

template <class T>
class SubsindexNumeric : public ::testing::Test {};
using NumericElements = ::testing::Types<int, unsigned long, double>;
// Logical data is left out because it is read as a mask, which yields the positions of its true
// elements instead of converting each element.
TYPED_TEST_SUITE(SubsindexNumeric, NumericElements);

TYPED_TEST(SubsindexNumeric, PositionsKeepTheShape) {
  using T = TypeParam;
  struct Case {
    ValueData index;
    std::vector<unsigned long> zeroBased;
    std::vector<unsigned long> shape;
  };
  Case const cases[] = {
      {row<T>({3, 1}), {2, 0}, {1, 2}},
      {data<T>(dims({2, 2}), {1, 4, 2, 3}), {0, 3, 1, 2}, {2, 2}},
      {data<T>(dims({3, 1}), {5, 5, 1}), {4, 4, 0}, {3, 1}},
      {data<T>(dims({1, 1, 2}), {2, 1}), {1, 0}, {1, 1, 2}},
      {ValueData(lc::Array<T>(dims({0, 3}))), {}, {0, 3}},
  };
  for (auto const& c : cases) {
    // Index elements count from one. The flag picks the base of the result: {3, 1} becomes {2, 0}
    // with false and stays {3, 1} with true. The shape is that of the index in both cases.
    lc::Array<unsigned long> const zero = data2::core::subsindex(c.index, false);
    EXPECT_EQ(elements(zero), c.zeroBased);
    EXPECT_EQ(extents(zero.size()), c.shape);

    std::vector<unsigned long> oneBased = c.zeroBased;
    for (auto& p : oneBased) ++p;
    lc::Array<unsigned long> const one = data2::core::subsindex(c.index, true);
    EXPECT_EQ(elements(one), oneBased);
    EXPECT_EQ(extents(one.size()), c.shape);

    // Through a dimensionless value as well.
    EXPECT_EQ(elements(data2::core::subsindex(Value(c.index, dimensionless()), false)),
              c.zeroBased);
  }
}

TEST(Subsindex, LargestPositions) {
  // This is the largest double below 2^64, as doubles in that range are 2048 apart. The step to
  // zero based must happen after conversion to an integer, since subtracting 1 from the double
  // would round back to the same number.
  constexpr double below264 = 18446744073709549568.0;  // 2^64 - 2048
  EXPECT_EQ(elements(data2::core::subsindex(row<double>({below264}), false)),
            std::vector<unsigned long>{18446744073709549567UL});
  EXPECT_EQ(elements(data2::core::subsindex(row<int>({std::numeric_limits<int>::max()}), false)),
            std::vector<unsigned long>{2147483646UL});
  unsigned long const maxIndex = std::numeric_limits<unsigned long>::max();
  EXPECT_EQ(elements(data2::core::subsindex(row<unsigned long>({maxIndex}), false)),
            std::vector<unsigned long>{maxIndex - 1});
}

// Doubles near the limits of exact conversion, each at every place of short
// lists, so that both pairs and the odd tail element meet it.
TEST(Subsindex, DoublesAroundTheLimitsOfExactConversion) {
  // From 2^52 upwards doubles have no fractional part, while just below it they still come in
  // steps of 0.5. At 2^63 a value stops fitting a signed 64-bit integer but is still a valid
  // position, and 2^64 is the first that fits no unsigned one.
  constexpr double p52 = 4503599627370496.0;  // 2^52
  constexpr double p63 = 9223372036854775808.0;
  struct Case {
    double value;
    bool valid;
  };
  Case const cases[] = {
      {p52 - 1, true},    {p52, true},        {p52 + 2, true},    {2 * p52 + 4, true},
      {p63, true},        {p63 + 2048, true}, {p52 - 0.5, false}, {p52 / 2 + 0.5, false},
      {1 + 1e-15, false}, {1 - 1e-16, false}, {p63 * 2, false},   {-p52, false},
  };
  for (auto const& c : cases) {
    for (unsigned long n = 1; n <= 5; ++n) {
      for (unsigned long at = 0; at < n; ++at) {
        SCOPED_TRACE(::testing::PrintToString(c.value) + " at " + std::to_string(at) + " of " +
                     std::to_string(n));
        lc::Array<double> a(dims({1, n}));
        std::vector<unsigned long> expected;
        for (unsigned long i = 0; i < n; ++i) {
          // The other places hold small valid positions. With n = 3 and at = 1, the input is 7,
          // the case value, 9, and the neighbours must come out as 6 and 8.
          a.x()[i] = i == at ? c.value : static_cast<double>(i + 7);
          // The cast runs only for valid cases, because converting a negative or too large double
          // to an unsigned integer is undefined. For invalid cases the list is filled but not
          // compared.
          expected.push_back(i == at && c.valid ? static_cast<unsigned long>(c.value) - 1 : i + 6);
        }
        ValueData const d(a);
        if (c.valid) {
          EXPECT_EQ(elements(data2::core::subsindex(d, false)), expected);
        } else {
          auto e = thrown<dorn::MessageException>([&] { data2::core::subsindex(d, false); });
          ASSERT_TRUE(e);
          EXPECT_EQ(e->key(), "InvalidIndexValue");
        }
      }
    }
  }
}

TEST(Subsindex, ValuesThatNameNoPosition) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // The least position is 1, so both zeros, negatives and the smallest subnormal are refused. NaN
  // needs care in an implementation, since range comparisons with it are false.
  ValueData const cases[] = {
      row<int>({1, 0}),
      row<int>({-1}),
      row<int>({std::numeric_limits<int>::min()}),
      row<unsigned long>({3, 0, 1}),
      row<double>({1, 2.5}),
      row<double>({0}),
      row<double>({-0.0}),
      row<double>({0.5}),
      row<double>({-3}),
      row<double>({inf}),
      row<double>({-inf}),
      row<double>({nan}),
      row<double>({18446744073709551616.0}),  // 2^64
      row<double>({1e300}),
      row<double>({std::numeric_limits<double>::denorm_min()}),
      // The offender may sit anywhere, also after a valid element.
      data<double>(dims({2, 2}), {1, 2, 3, 4.25}),
  };
  for (auto const& d : cases) {
    SCOPED_TRACE(::testing::PrintToString(d.id()));
    ValueData const before = d;
    // The base of the result must not change what is accepted: with one-based output a 0 would
    // need no subtraction, but it is still not a position.
    for (bool oneBased : {false, true}) {
      auto e = thrown<dorn::MessageException>([&] { data2::core::subsindex(d, oneBased); });
      ASSERT_TRUE(e);
      EXPECT_EQ(e->component(), kValue);
      EXPECT_EQ(e->key(), "InvalidIndexValue");
      EXPECT_TRUE(e->arguments().empty());
    }
    EXPECT_EQ(d, before);
    EXPECT_EQ(fingerprint(d), fingerprint(before));
  }
}

TEST(Subsindex, UnitWithFactorsIsRefusedBeforeTheElements) {
  // The second value also has elements that name no position. It must still report
  // InvalidUnitedIndex, which shows that the unit is examined first. Even whole positions such as
  // {1, 2} are refused when they carry a unit.
  Value const cases[] = {Value(row<double>({1, 2}), unit("m")),
                         Value(row<double>({0.5, -1}), unit("m/s")),
                         Value(row<double>({1}), unit("degC"))};
  for (auto const& v : cases) {
    auto e = thrown<dorn::MessageException>([&] { data2::core::subsindex(v, false); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->component(), kValue);
    EXPECT_EQ(e->key(), "InvalidUnitedIndex");
    EXPECT_TRUE(e->arguments().empty());
  }
}

TEST(Subsindex, LogicalMasks) {
  struct Case {
    ValueData mask;
    std::vector<unsigned long> positions;
    // Expected shape of the positions: a row for a matrix whose first extent is 1, otherwise a
    // column. A 2 by 2 mask with three true elements gives 3 by 1. With no true element the same
    // rule leaves 1 by 0 or 0 by 1.
    std::vector<unsigned long> shape;
  };
  Case const cases[] = {
      {row<bool>({false, true, true}), {1, 2}, {1, 2}},
      {data<bool>(dims({3, 1}), {true, false, true}), {0, 2}, {2, 1}},
      {data<bool>(dims({2, 2}), {true, false, true, true}), {0, 2, 3}, {3, 1}},
      {data<bool>(dims({2, 2}), {false, false, false, false}), {}, {0, 1}},
      {row<bool>({false, false}), {}, {1, 0}},
      {row<bool>({true}), {0}, {1, 1}},
      // A first extent of 1 makes a row only for a matrix.
      {data<bool>(dims({1, 2, 2}), {true, false, false, true}), {0, 3}, {2, 1}},
      {ValueData(), {}, {0, 1}},
      {ValueData(lc::Array<bool>(dims({1, 0}))), {}, {1, 0}},
  };
  for (auto const& c : cases) {
    // The flag has no effect on masks. {false, true, true} gives {1, 2} either way, so positions
    // from a mask are zero based even when one-based output is requested.
    for (bool oneBased : {false, true}) {
      lc::Array<unsigned long> const p = data2::core::subsindex(c.mask, oneBased);
      EXPECT_EQ(elements(p), c.positions);
      EXPECT_EQ(extents(p.size()), c.shape);
    }
  }
}

TEST(Subsindex, LongMasksAgreeWithAPlainScan) {
  // Lengths around the word boundaries of the scan, patterns dense and sparse.
  for (unsigned long n : {7UL, 8UL, 9UL, 63UL, 64UL, 65UL, 1000UL}) {
    for (unsigned long stride : {1UL, 2UL, 3UL, 7UL, 64UL}) {
      lc::Array<bool> mask(dims({1, n}));
      bool* m = mask.x();
      std::vector<unsigned long> expected;
      for (unsigned long i = 0; i < n; ++i) {
        // Stride 1 sets each element and stride 2 the odd places. Stride 64 first hits at i = 51,
        // where 51 * 5 + 1 = 256, so masks of 7 to 9 elements stay empty and one of 63 has a
        // single true element.
        m[i] = (i * 5 + 1) % stride == 0;
        if (m[i]) expected.push_back(i);
      }
      lc::Array<unsigned long> const p = data2::core::subsindex(ValueData(mask), false);
      EXPECT_EQ(elements(p), expected) << n << " / " << stride;
      EXPECT_EQ(extents(p.size()), (std::vector<unsigned long>{1, expected.size()}));
    }
  }
}

// Identity ---------------------------------------------------------------------

TEST(Identity, ElementTypeOrdersFirst) {
  ValueData const logical = row<bool>({true, true, true});
  ValueData const dbl = row<double>({-1e300});
  // The result is 0 for equal, 1 when the left side orders first and 2 when the right side does.
  // Logical has a lower number than double, so the elements are not consulted, however small the
  // double is.
  EXPECT_EQ(compare(logical, dbl), 1);
  EXPECT_EQ(compare(dbl, logical), 2);
  EXPECT_EQ(compare(row<int>({9}), row<unsigned long>({1})), 1);
  EXPECT_EQ(compare(row<double>({1, 2}), row<double>({1, 3})), 1);
  EXPECT_EQ(compare(row<double>({1, 3}), row<double>({1, 2})), 2);
  EXPECT_FALSE(row<int>({1}) == row<double>({1}));
}

TEST(Identity, HashCombinesTheIndexFirst) {
  lc::Array<double> const a(dims({1, 2}), {1, 2});
  // The element type, 3 for double, is mixed into the seed 0 before the array's own hash. Changing
  // this order changes the hash of all data.
  EXPECT_EQ(hash_value(ValueData(a)), data2::core::combine(data2::core::combine(0, 3), a.hash()));
  lc::Array<bool> const b(dims({1, 1}), {true});
  EXPECT_EQ(hash_value(ValueData(b)), data2::core::combine(data2::core::combine(0, 0), b.hash()));
}

TEST(Identity, FingerprintBytes) {
  struct Case {
    ValueData data;
    // Expected bytes in hex, most significant byte first: the element type as 64 bits and again as
    // 32 bits, the number of extents, each extent, then the elements. Logicals take one byte,
    // integers four, indices and doubles eight. Empty data ends after its extents.
    char const* hex;
  };
  Case const cases[] = {
      {row<bool>({true, false}),
       "0000000000000000"
       "00000000"
       "0000000000000002"
       "0000000000000001"
       "0000000000000002"
       "0100"},
      {row<int>({1, -2}),
       "0000000000000001"
       "00000001"
       "0000000000000002"
       "0000000000000001"
       "0000000000000002"
       "00000001"
       "fffffffe"},
      {data<unsigned long>(dims({1, 1, 2}), {5, 0x0102030405060708UL}),
       "0000000000000002"
       "00000002"
       "0000000000000003"
       "0000000000000001"
       "0000000000000001"
       "0000000000000002"
       "0000000000000005"
       "0102030405060708"},
      {row<double>({1.0, -2.0}),
       "0000000000000003"
       "00000003"
       "0000000000000002"
       "0000000000000001"
       "0000000000000002"
       "3ff00000"
       "00000000"
       "c0000000"
       "00000000"},
      {ValueData(),
       "0000000000000000"
       "00000000"
       "0000000000000002"
       "0000000000000000"
       "0000000000000001"},
  };
  for (auto const& c : cases) EXPECT_EQ(hex(fingerprint(c.data)), c.hex);
}

// Elements are handed over in blocks; arrays longer than one block must give
// the same bytes as writing each element on its own.
TEST(Identity, FingerprintOfLongArraysMatchesElementWrites) {
  // The lengths lie just below, at and just above 512, with one just above 4096, so a partly
  // filled last block and several full blocks both occur.
  for (unsigned long n : {511UL, 512UL, 513UL, 4097UL}) {
    lc::Array<double> d(dims({n, 1}));
    lc::Array<int> i(dims({n, 1}));
    lc::Array<bool> b(dims({n, 1}));
    for (unsigned long k = 0; k < n; ++k) {
      // Each third element is a negative zero, so the block path has to canonicalise in the middle
      // of its data and not just in a one-element array.
      d.x()[k] = k % 3 == 0 ? -0.0 : static_cast<double>(k) * 0.25;
      // The first 300 elements are negative, which brings the sign bytes into the comparison.
      i.x()[k] = static_cast<int>(k) - 300;
      b.x()[k] = k % 5 == 0;
    }
    // Writes the header by hand, with two extents n and 1, and then passes each element to put.
    // The caller supplies put, because the width and treatment of an element depend on its type.
    auto expected = [&](auto const& a, auto put) {
      return collect([&](data2::core::Sink& s) {
        data2::core::put_u64(s, ValueData(a).id());
        data2::core::put_i32(s, ValueData(a).id());
        data2::core::put_u64(s, 2);
        data2::core::put_u64(s, n);
        data2::core::put_u64(s, 1);
        for (auto x : a) put(s, x);
      });
    };
    EXPECT_EQ(fingerprint(ValueData(d)), expected(d, [](data2::core::Sink& s, double x) {
                std::uint64_t bits;
                // Negative zero compares equal to 0 and is replaced by positive zero. Otherwise
                // its sign bit would give 8000000000000000 where the fingerprint has zeros.
                x = x == 0 ? 0.0 : x;
                std::memcpy(&bits, &x, sizeof bits);
                data2::core::put_u64(s, bits);
              }));
    EXPECT_EQ(fingerprint(ValueData(i)),
              expected(i, [](data2::core::Sink& s, int x) { data2::core::put_i32(s, x); }));
    EXPECT_EQ(fingerprint(ValueData(b)),
              expected(b, [](data2::core::Sink& s, bool x) { data2::core::put_u8(s, x); }));
  }
}

TEST(Identity, FingerprintIntoASinkWithoutTarget) {
  data2::core::Sink none;
  // A sink with no target must fail loudly when the first bytes are written, not drop the data and
  // leave an empty fingerprint.
  EXPECT_THROW(incorporate_data(none, row<double>({1, 2})), std::bad_function_call);
}

TEST(Identity, FingerprintCanonicalisesDoubles) {
  double const inf = std::numeric_limits<double>::infinity();
  auto fp = [](double x) { return fingerprint(row<double>({x})); };
  // The last 16 hex digits are the 8 bytes of the single element, so the header need not be
  // repeated in the expectations.
  auto tail = [&](double x) { return hex(fp(x)).substr(hex(fp(x)).size() - 16); };

  EXPECT_EQ(fp(-0.0), fp(0.0));
  EXPECT_EQ(tail(-0.0), "0000000000000000");
  EXPECT_EQ(fp(nan_with_payload(1)), fp(nan_with_payload(0x5a5a5)));
  // Negating a NaN flips its sign bit, so neither sign nor payload may reach the fingerprint.
  // Values that compare equal would otherwise get different fingerprints.
  EXPECT_EQ(fp(-nan_with_payload(7)), fp(nan_with_payload(0)));
  EXPECT_EQ(fp(nan_with_payload(3)), fp(dorn::detail::GetNaN<double>()));
  EXPECT_EQ(tail(inf), "7ff0000000000000");
  EXPECT_EQ(tail(-inf), "fff0000000000000");
  EXPECT_NE(fp(inf), fp(-inf));
  // Subnormals and ordinary values keep their bits.
  EXPECT_EQ(tail(std::numeric_limits<double>::denorm_min()), "0000000000000001");
  EXPECT_EQ(tail(-1.5), "bff8000000000000");
}

// Equal values hash alike and fingerprint alike, compare and equality agree,
// the order is antisymmetric, and in this table unequal values differ in hash
// and fingerprint.
TEST(Identity, PropertiesOverATableOfValues) {
  double const inf = std::numeric_limits<double>::infinity();
  // The checks after the loops refer to entries 12 to 15 by position, so new rows belong at the
  // end. A new row must also differ in hash and fingerprint from the entries it does not equal.
  std::vector<Value> const values = {
      Value(),
      Value(ValueData(lc::Array<double>(dims({0, 0}))), dimensionless()),
      Value(ValueData(lc::Array<double>(dims({0, 1}))), dimensionless()),
      Value(row<bool>({true}), dimensionless()),
      Value(row<bool>({false}), dimensionless()),
      Value(row<int>({1, 2}), dimensionless()),
      Value(data<int>(dims({2, 1}), {1, 2}), dimensionless()),
      Value(row<unsigned long>({1, 2}), dimensionless()),
      Value(row<double>({1, 2}), dimensionless()),
      Value(row<double>({1, 2}), unit("m")),
      Value(row<double>({1, 2}), unit("s")),
      Value(row<double>({2, 1}), unit("m")),
      Value(row<double>({0.0}), unit("m")),
      Value(row<double>({-0.0}), unit("m")),
      Value(row<double>({nan_with_payload(0)}), dimensionless()),
      Value(row<double>({nan_with_payload(42)}), dimensionless()),
      Value(row<double>({inf}), dimensionless()),
      Value(row<double>({-inf}), dimensionless()),
      Value(data<double>(dims({1, 1, 3}), {1, 2, 3}), dimensionless()),
  };
  for (std::size_t i = 0; i < values.size(); ++i) {
    Value const& a = values[i];
    Value const copy = a;
    EXPECT_EQ(compare(a, copy), 0);
    EXPECT_EQ(hash_value(a), hash_value(copy));
    // Runs over the full square, not just j > i, so each pair is compared in both orders and each
    // entry with itself.
    for (std::size_t j = 0; j < values.size(); ++j) {
      Value const& b = values[j];
      SCOPED_TRACE(::testing::Message() << i << " vs " << j);
      std::uint8_t const c = compare(a, b);
      std::uint8_t const r = compare(b, a);
      // Rules out results beyond 0, 1 and 2, so that the checks below cover the outcomes
      // completely.
      ASSERT_LE(c, 2);
      EXPECT_EQ(c == 0, a == b);
      EXPECT_EQ(c == 0, r == 0);
      EXPECT_EQ(c == 1, r == 2);
      EXPECT_EQ(equal_ignore_annotation(a, b), a == b);
      // The data is checked separately because values can differ in unit alone: the rows {1, 2}
      // without unit, in m and in s have equal data but are unequal values.
      EXPECT_EQ(compare(a.data(), b.data()) == 0, a.data() == b.data());
      if (a == b) {
        EXPECT_EQ(hash_value(a), hash_value(b));
        EXPECT_EQ(fingerprint(a), fingerprint(b));
      } else {
        // Unequal values may share a hash in general. This holds for the chosen entries and is not
        // a promise for others.
        EXPECT_NE(hash_value(a), hash_value(b));
        EXPECT_NE(fingerprint(a), fingerprint(b));
      }
      if (a.data() == b.data()) {
        EXPECT_EQ(hash_value(a.data()), hash_value(b.data()));
        EXPECT_EQ(fingerprint(a.data()), fingerprint(b.data()));
      }
    }
  }
  // Only the pairs of equal zeros and of NaNs with different payloads are
  // equal without being the same entry.
  EXPECT_EQ(values[12], values[13]);
  // NaN equals NaN here, unlike the built-in comparison of doubles, so a value holding one still
  // equals its own copy.
  EXPECT_EQ(values[14], values[15]);
}

TEST(Identity, StripGivesAPrivateRecordAndChangesNothing) {
  Value const original(row<double>({1, 2}), unit("m"));
  Value stripped = original;
  // Hash and fingerprint are taken while both holders share the record, so the later checks
  // compare against the state before stripping.
  std::uint64_t const hash = hash_value(original);
  std::string const fp = fingerprint(original);

  // The copy has to move to a record of its own first, because an in-place change to a shared
  // record would reach the original as well. Both counts are therefore 1 afterwards.
  strip_annotation_inplace(stripped);
  EXPECT_FALSE(stripped.same_record(original));
  EXPECT_EQ(original.use_count(), 1);
  EXPECT_EQ(stripped.use_count(), 1);
  EXPECT_EQ(stripped, original);
  EXPECT_EQ(compare(stripped, original), 0);
  EXPECT_EQ(hash_value(stripped), hash);
  EXPECT_EQ(fingerprint(stripped), fp);
  EXPECT_EQ(fingerprint(original), fp);
}

// User strings and printing ------------------------------------------------------

TEST(Text, UserStringsShowOnlyUnitsWithFactorsOnDoubles) {
  struct Case {
    ValueData data;
    char const* unit;
    // True when the text is wrapped as {data, 'unit'}. That needs factors left after cancelling,
    // so km/h shows and m/m does not.
    bool braces;
  };
  Case const cases[] = {
      {row<double>({1, 2}), "m", true},      {row<double>({2.5}), "km/h", true},
      {row<double>({1, 2}), "1", false},     {row<double>({1, 2}), "m/m", false},
      {row<int>({1, 2}), "1", false},        {row<bool>({true}), "1", false},
      {row<unsigned long>({3}), "1", false},
  };
  for (auto const& c : cases) {
    units2::core::Expr const u = unit(c.unit);
    Value const v(c.data, u);
    Type const t = data2::core::type(v);
    std::u16string const dataText = to_user_string(c.data);
    // The type follows the same rule as the value, with the array type's text in place of the
    // data.
    std::u16string const typeText = lc::to_user_string(t.arrayType());
    EXPECT_EQ(dataText, visit([](auto const& a) { return a.toUserString(); }, c.data));
    if (c.braces) {
      std::u16string const unitText = factor_text(c.unit);
      EXPECT_EQ(to_user_string(v), u"{" + dataText + u", '" + unitText + u"'}");
      EXPECT_EQ(to_user_string(t), u"{" + typeText + u", '" + unitText + u"'}");
    } else {
      EXPECT_EQ(to_user_string(v), dataText);
      EXPECT_EQ(to_user_string(t), typeText);
    }
  }
}

TEST(Text, PrintedValue) {
  struct Case {
    Value value;
    std::string expected;
  };
  // The stream form differs from the user string: it puts the unit in double quotes and shows it
  // even when dimensionless, as "1".
  Case const cases[] = {
      {Value(row<double>({2.5}), unit("m")), "{2.5, \"m\"}"},
      {Value(row<int>({1, 2, 3}), dimensionless()), "{[1 2 3], \"1\"}"},
  };
  for (auto const& c : cases) {
    std::ostringstream os, data;
    os << c.value;
    data << c.value.data();
    EXPECT_EQ(os.str(), c.expected);
    std::ostringstream array;
    // Streaming bare data must give just what the held array prints, without the braces or unit of
    // a value.
    visit([&](auto const& a) { a.out(array); }, c.value.data());
    EXPECT_EQ(data.str(), array.str());
  }
}

TEST(Text, PrintedType) {
  std::ostringstream os;
  os << Type(lc::type::DOUBLE, dims({2, 3}), unit("m/s"));
  EXPECT_EQ(os.str(), "<<double, <2, 3>, 'm/s'>>");
}

TEST(Text, UnitTextOfAnInvalidUnitIsItsMessage) {
  units2::core::Expr const bad = unit("degC*m");
  ASSERT_FALSE(bad.isValid());
  std::u16string expected;
  bad.invalidMessage().formattedMessage_(expected);
  // Asking an invalid unit for its text does not throw but returns the message, so callers can use
  // the result while reporting an error. A valid unit gives the text of its factors.
  EXPECT_EQ(data2::core::unit_text(bad), expected);
  EXPECT_EQ(data2::core::unit_text(unit("m/s")), factor_text("m/s"));
}

}  // namespace
