// Builders and checks shared by the value tests of conversion and indexing.
#pragma once

#include <data2/core/indexing.hpp>
#include <data2/core/value.hpp>

#include <gtest/gtest.h>
#include <dorn/message.hpp>
#include <lang/core/array.hpp>
#include <units2/core/unit.hpp>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace d2test {

namespace lc = lang::core;
using data2::core::RefArg;
using data2::core::RefArgs;
using data2::core::RefColon;
using data2::core::Value;
using data2::core::ValueData;

// The text is read as unit factors in the default context, so compound units such as "km/h" work
// too.
inline units2::core::Expr unit(std::string const& text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}
// The default unit of val and dbl, for values that carry none.
inline units2::core::Expr none() { return units2::core::Expr(); }

inline lc::ArraySize sz(std::initializer_list<unsigned long> dims) { return lc::ArraySize(dims); }

// An array of the given extents holding `elements` in linear order.
template <class T>
lc::Array<T> arr(std::initializer_list<unsigned long> dims, std::vector<T> const& elements) {
  lc::Array<T> a{lc::ArraySize(dims)};
  // The list must hold as many elements as the extents multiply to: {2, 3} needs six.
  EXPECT_EQ(a.size().numElements(), elements.size());
  // Copied through iterators because a std::vector<bool> has no plain array of bool to copy from.
  std::copy(elements.begin(), elements.end(), a.x());
  return a;
}
// 1..n in linear order.
template <class T = double>
lc::Array<T> iota(std::initializer_list<unsigned long> dims) {
  lc::Array<T> a{lc::ArraySize(dims)};
  T* p = a.x();
  for (unsigned long i = 0; i < a.size().numElements(); ++i) p[i] = static_cast<T>(i + 1);
  return a;
}

// The array is taken by value and moved on, so a temporary passes into the Value without a copy of
// its elements.
template <class T>
Value val(lc::Array<T> a, units2::core::Expr const& u = none()) {
  return Value(ValueData(std::move(a)), u);
}
inline Value dbl(std::initializer_list<unsigned long> dims, std::vector<double> const& e,
                 units2::core::Expr const& u = none()) {
  return val(arr<double>(dims, e), u);
}
// An index value of doubles written as the user writes it (one-based).
inline RefArg idx(std::initializer_list<unsigned long> dims, std::vector<double> const& e) {
  return RefArg(dbl(dims, e));
}
// Shape is the only difference from col: three elements make 1x3 here and 3x1 there.
inline RefArg row(std::vector<double> const& e) {
  return RefArg(val(arr<double>({1, e.size()}, e)));
}
inline RefArg col(std::vector<double> const& e) {
  return RefArg(val(arr<double>({e.size(), 1}, e)));
}
// The inner braces make a list of one element, so at(3) is the 1x1 index 3 and not three elements.
inline RefArg at(double i) { return row({i}); }
inline RefArg colon() { return RefArg(RefColon()); }
inline RefArg mask(std::initializer_list<unsigned long> dims, std::vector<bool> const& e) {
  return RefArg(val(arr<bool>(dims, e)));
}

// T must be the element type the value really holds; nothing is converted. The result is a copy in
// linear order.
template <class T>
std::vector<T> elements(Value const& v) {
  auto const& a = get<lc::Array<T>>(v.data());
  return std::vector<T>(a.begin(), a.end());
}
// A plain vector, so that a test can compare extents directly and see them in a failure message.
inline std::vector<unsigned long> extents(Value const& v) {
  lc::ArraySize const& s = v.data().size();
  return std::vector<unsigned long>(s.begin(), s.end());
}

// Runs f, which must throw a dorn::MessageException of that component and key.
inline void expect_message(std::function<void()> const& f, std::string const& component,
                           std::string const& key,
                           std::vector<resource_core::MsgArgument> const& args = {}) {
  // Another type of exception is not caught here and reaches the test framework, which reports it
  // as a failure.
  try {
    f();
    ADD_FAILURE() << "no exception, expected " << key;
  } catch (dorn::MessageException const& e) {
    EXPECT_EQ(e.component(), component) << key;
    EXPECT_EQ(e.key(), key);
    // Leaving args out does not skip this check: the exception must then carry no arguments.
    EXPECT_EQ(e.arguments(), args) << key;
  }
}

// Component names for expect_message, which compares them whole.
inline constexpr char const* kRef = "tarvon:common:data2:core:ref";
inline constexpr char const* kValue = "tarvon:common:data2:core:value";
inline constexpr char const* kTypes = "tarvon:common:data2:core:types";

// A deep copy of a value and the address of its elements, to see afterwards
// that nothing was written or detached.
struct Snapshot {
  // Fills a new array element by element, so that a later write to the storage of v cannot change
  // the copy as well.
  explicit Snapshot(Value const& v)
      : deep(visit(
            [](auto const& a) -> ValueData {
              std::decay_t<decltype(a)> c(a.size());
              std::copy(a.begin(), a.end(), c.x());
              return c;
            },
            v.data())),
        unit(v.unit()),
        data(address(v)) {}
  // Returns void const* so that the visitor has one result type for every element type.
  static void const* address(Value const& v) {
    return visit([](auto const& a) -> void const* { return a.begin(); }, v.data());
  }
  // Equal contents are not enough: a value that was detached into an identical copy passes the
  // first two checks and fails on the address.
  void expect_same(Value const& v) const {
    EXPECT_TRUE(v.data() == deep);
    EXPECT_TRUE(v.unit() == unit);
    EXPECT_EQ(address(v), data);
  }
  ValueData deep;
  units2::core::Expr unit;
  // Only compared, never read through, so it does not matter whether the elements still exist.
  void const* data;
};

}  // namespace d2test
