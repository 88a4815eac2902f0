/*
 * Converts a double value to another unit, in a linear or affine mode that can be read from text.
 * The mode code indexes both the table of its texts and the table of the units library's modes, so
 * each is range-checked before the lookup.
 */
#include <data2/core/convert.hpp>
#include <data2/core/messages.hpp>

#include <boost/lexical_cast.hpp>
#include <dorn/table_string.hpp>

#include <array>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "core/never_destroyed.hpp"

namespace data2::core {

namespace lc = lang::core;
namespace msg = tarvon::common::data2::core;

namespace linear_affine {

namespace {

std::array<std::string, 2> const& texts() {
  static detail::NeverDestroyed const t{
      std::array<std::string, 2>{dorn::lower("LINEAR"), dorn::lower("AFFINE")}};
  return *t;
}

// Indexed by Id like texts(), so the order of both tables must follow the codes.
std::array<units2::core::ConversionMode, 2> const& modes() {
  static std::array<units2::core::ConversionMode, 2> const m{units2::core::ConversionMode::Linear,
                                                             units2::core::ConversionMode::Affine};
  return m;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Id const& id) {
  if (id == LINEAR || id == AFFINE) return os << texts()[id];
  return os << "unknown(" << static_cast<std::int32_t>(id) << ')';
}

// An unknown word yields the code -1 and leaves the stream good, so that from() can report the
// text in its own message; a failed read leaves id untouched.
std::istream& operator>>(std::istream& is, Id& id) {
  std::string word;
  if (!(is >> word)) return is;
  if (word == texts()[LINEAR])
    id = LINEAR;
  else if (word == texts()[AFFINE])
    id = AFFINE;
  else
    id = static_cast<Id>(-1);
  return is;
}

// Empty text or more than one word fails earlier, in the cast, with boost::bad_lexical_cast.
Id from(std::string const& text) {
  Id const id = boost::lexical_cast<Id>(text);
  if (id != LINEAR && id != AFFINE) msg::raise(msg::value::InvalidLinearAffineSpecification(text));
  return id;
}

units2::core::ConversionMode to_conversion_mode(Id id) {
  if (id != LINEAR && id != AFFINE)
    throw std::out_of_range("linear_affine::to_conversion_mode: no mode for the code " +
                            std::to_string(static_cast<std::int32_t>(id)));
  return modes()[id];
}

}  // namespace linear_affine

Value convert(Value value, units2::core::Expr const& to, linear_affine::Id mode) {
  // Equal units return before any check, so a value that is not double passes here, whatever the
  // mode.
  if (value.unit() == to) return value;
  // Built before the move below, while value still holds its unit.
  units2::core::Converter const converter(
      units2::core::conversion(value.unit(), to, linear_affine::to_conversion_mode(mode)));
  ValueData data = std::move(value).data();
  if (data.id() != lc::type::DOUBLE) throw Type::InvalidTypeForUnit(data.id(), to);
  auto* d = &detail::FamilyAccess::alt<lc::Array<double>>(data);
  // Writing detaches the array from storage that another value still shares;
  // a value held only here is converted in place.
  converter.apply(d, d + 1);
  return Value(data, to);
}

}  // namespace data2::core
