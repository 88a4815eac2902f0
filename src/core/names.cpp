// Checked identifiers, number strings and the dimensionless unit for callers
// that build trees and values without the reader.
#include <data2/core/names.hpp>

namespace data2::core {

dorn::ZelId identifier(std::string_view text) {
  return dorn::detail::ZelIdCheck{}(text.data(), text.size());
}

dorn::NumberString number_string(std::string_view text) {
  return dorn::detail::NumberStringCheck{}(text.data(), text.size());
}

units2::core::Expr dimensionless() { return units2::core::Expr(); }

}  // namespace data2::core
