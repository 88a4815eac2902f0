// Helpers shared by the unit library's sources.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "units2/core/unit.hpp"

namespace units2::core::detail {

inline constexpr char kComponent[] = "units2:core";

// A message of this library with byte-string arguments.
inline dorn::Message message(std::string const& key, std::initializer_list<std::string> args) {
  resource_core::BaseMsgID id(kComponent, key);
  for (auto const& a : args) id.addArgument(a);
  return dorn::Message(id);
}

// Exponent arithmetic; a result outside the 64-bit range throws std::overflow_error.
Exponent add(Exponent const& a, Exponent const& b);
Exponent neg(Exponent const& a);
Exponent mul(Exponent const& a, Exponent const& b);

// A letter, then letters, digits or '_'.
bool is_unit_name(std::string_view name) noexcept;

std::string canonical_text(Factors::Map const& map);

}  // namespace units2::core::detail
