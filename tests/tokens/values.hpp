// Values for the token tests, built from element lists.
#pragma once

#include <data2/core/value.hpp>

#include <initializer_list>
#include <string>
#include <vector>

namespace data2::core::testing {

// The text is read as unit factors; "1" stands for a dimensionless value.
inline units2::core::Expr unit(std::string const& text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

template <class T>
Value make_value(std::vector<unsigned long> dims, std::vector<T> elements,
                 std::string const& u = "1") {
  // The dims must multiply out to the number of elements, {2, 2} to four, because the loop fills
  // the array's storage in order without checking bounds.
  lang::core::Array<T> a(lang::core::ArraySize(dims.data(), dims.size()));
  T* out = a.x();
  for (T const& e : elements) *out++ = e;
  return Value(ValueData(std::move(a)), unit(u));
}

}  // namespace data2::core::testing
