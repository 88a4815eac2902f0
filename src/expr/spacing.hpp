// The dotted-operator spacing shared by the reader and the printer: a digit,
// a dot and one of these bytes read as the number, then a dotted operator
// (".'", ".*", "./", ".\", ".^"), as if a blank followed the digit.
#pragma once

namespace data2::core::detail {

constexpr bool follows_operator_dot(char c) noexcept {
  return c == '\'' || c == '*' || c == '/' || c == '\\' || c == '^';
}

}  // namespace data2::core::detail
