/// Unit conversion of values: linear (scale only) or affine (scale and the
/// offsets of scales such as degrees Celsius), with the mode's text form.
///
/// @code
///   using namespace data2::core;
///   units2::core::ContextGetter units;
///   units2::core::Expr degC(units, units2::core::Factors("degC"));
///   units2::core::Expr degF(units, units2::core::Factors("degF"));
///   Value boiling(ValueData(lang::core::Array<double>(lang::core::ArraySize{1, 1}, {100})), degC);
///   Value f = convert(boiling, degF, linear_affine::AFFINE);   // 212 degF
///   linear_affine::Id mode = linear_affine::from("affine");    // AFFINE
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/value.hpp>

#include <units2/core/unit.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace data2::core {

namespace linear_affine {

/// The conversion mode: scale only, or scale and offset.
enum Id : std::int32_t {
  LINEAR = 0,  ///< Scale only: differences of temperatures, say.
  AFFINE = 1,  ///< Scale and the offsets of affine units such as degC.
};

/// "linear" or "affine"; any other code writes "unknown(code)" with the code
/// in decimal, which never reads back as a mode.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Id const& id);
/// Reads one word (with the stream's own blank skipping) and stores LINEAR,
/// AFFINE, or -1 for any other word; never fails the stream itself. A failed
/// word extraction leaves id as it was.
DATA2_CORE_API std::istream& operator>>(std::istream& is, Id& id);
/// The mode named by the whole text: boost::bad_lexical_cast unless the text is
/// exactly one word, the InvalidLinearAffineSpecification message exception
/// (argument: the text) for a word other than "linear" and "affine".
DATA2_CORE_API Id from(std::string const& text);
/// LINEAR to the unit library's Linear, AFFINE to Affine; std::out_of_range
/// for any other code.
DATA2_CORE_API units2::core::ConversionMode to_conversion_mode(Id id);

}  // namespace linear_affine

/// The value in unit `to`. A value already in `to` comes back untouched, whatever
/// its element type. Otherwise the unit library's conversion (whose exceptions
/// pass through: units2::core::IncompatibleUnits for units of different
/// dimensions, units2::core::InvalidUnit), then Type::InvalidTypeForUnit(element
/// type, to) for data that is not double. Scale and offset are applied as two
/// separately rounded passes. The caller's value is never changed.
/// @param value the value to convert (a copy: its record is shared, not copied)
/// @param to the target unit
/// @param mode LINEAR (scale only) or AFFINE (scale and offset)
DATA2_CORE_API Value convert(Value value, units2::core::Expr const& to, linear_affine::Id mode);

}  // namespace data2::core
