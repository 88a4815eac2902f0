/// Checked names for building trees and values by hand: identifiers, the exact
/// texts of number literals, and the dimensionless unit. A text that is not an
/// identifier or a number literal is rejected here, not when the tree is used.
///
/// @code
///   dorn::ZelId x = data2::core::identifier("x");
///   dorn::NumberString one = data2::core::number_string("1");
///   data2::core::VarExpr ref(data2::core::VarEntry(x, boost::none));
///   data2::core::Expr sum = data2::core::OpExpr(data2::core::op::ADD, ref, one);   // x + 1
///   data2::core::Value empty(data2::core::ValueData(), data2::core::dimensionless());
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>

#include <dorn/table_string.hpp>
#include <units2/core/unit.hpp>

#include <string_view>

namespace data2::core {

/// A letter, then letters, digits and '_'. Any other text throws
/// dorn::MessageException (component "dorn:strings", key "InvalidIdentifier").
DATA2_CORE_API dorn::ZelId identifier(std::string_view text);

/// A number literal as the expression reader accepts it, sign included: digits
/// with an optional fraction and exponent ("2", "-0.5", "1e-3", ".5", "5."), or
/// nan, nan(...), inf, infinity in any case. The text is kept exactly as given.
/// Any other text throws dorn::MessageException (component "dorn:strings", key
/// "InvalidNumberString").
DATA2_CORE_API dorn::NumberString number_string(std::string_view text);

/// The unit of plain numbers, "1": no factors.
DATA2_CORE_API units2::core::Expr dimensionless();

}  // namespace data2::core
