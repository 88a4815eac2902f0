// The values section of the demo's tour: unit conversions, colon counts, the
// type text, and an indexed reference and assignment with their results.
#include "tour.hpp"

#include <data2/core/colon.hpp>
#include <data2/core/convert.hpp>
#include <data2/core/indexing.hpp>
#include <data2/core/type_text.hpp>
#include <data2/core/value.hpp>

#include <ostream>

namespace {

namespace lc = lang::core;
using data2::core::RefArg;
using data2::core::Value;
using data2::core::ValueData;

// Writes worked examples to the given stream in a fixed order: conversions, colon ranges, a type
// text read back, then indexing. The small helpers build units and values from literals, so that
// each example fits on a line or two. The indexing examples share one 2-by-3 value in mm, and the
// last of them fails on purpose to show the error's key.
units2::core::Expr unit(char const* text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

// The extents must multiply to the number of elements, as {2, 3} does with six. Without a unit
// argument the value gets a default unit expression, which the index values below use.
Value doubles(std::initializer_list<unsigned long> dims, std::initializer_list<double> e,
              units2::core::Expr const& u = units2::core::Expr()) {
  return Value(ValueData(lc::Array<double>(lc::ArraySize(dims), e)), u);
}

void show_conversion(std::ostream& os, Value const& v, char const* to,
                     data2::core::linear_affine::Id mode) {
  os << v << "  --" << mode << "-->  " << data2::core::convert(v, unit(to), mode) << '\n';
}

}  // namespace

void tour_values(std::ostream& os) {
  namespace la = data2::core::linear_affine;
  os << "conversions:\n";
  // Affine treats the numbers as points on the scale, offset included: 0, 37 and 100 degC are 32,
  // 98.6 and 212 degF.
  show_conversion(os, doubles({1, 3}, {0, 37, 100}, unit("degC")), "degF", la::AFFINE);
  // Linear treats them as differences and applies the scale alone: 10 and 20 degC become 18 and 36
  // degF.
  show_conversion(os, doubles({1, 2}, {10, 20}, unit("degC")), "degF", la::LINEAR);
  show_conversion(os, doubles({1, 2}, {1.5, 42}, unit("km/h")), "m/s", la::LINEAR);

  os << "\ncolon ranges {count, step, start}:\n";
  using lc::ScalarConstant;
  // The elements are 3, 5, 7 and 9, so the count is 4; the limit 10 is not reached.
  os << "  3:2:10 (index)   "
     << data2::core::make_colon_rec(ScalarConstant(3UL), ScalarConstant(2UL), ScalarConstant(10UL))
     << '\n';
  // The start is already past the limit with a positive step, so the range is empty.
  os << "  10:2:3 (index)   "
     << data2::core::make_colon_rec(ScalarConstant(10UL), ScalarConstant(2UL), ScalarConstant(3UL))
     << '\n';
  // Eleven elements on paper, although 0.1 has no exact double.
  os << "  0:0.1:1 (double) "
     << data2::core::make_colon_rec(ScalarConstant(0.0), ScalarConstant(0.1), ScalarConstant(1.0))
     << '\n';

  data2::core::TypeParser const parse;
  data2::core::Type const t = parse("<< double , < 2 , 3 > , 'm/s' >>");
  os << "\ntype text:  << double , < 2 , 3 > , 'm/s' >>  reads as  " << t << '\n';

  Value const a = doubles({2, 3}, {1, 2, 3, 4, 5, 6}, unit("mm"));
  Value const cols = doubles({1, 2}, {1, 3});
  os << "\nindexing:\n  a = " << a << '\n';
  // A RefArg without a value is the colon, so this takes both rows of columns 1 and 3.
  os << "  a(:, [1 3])      = " << data2::core::subsref(a, {RefArg(), RefArg(cols)}) << '\n';
  os << "  a(2, :)          = " << data2::core::subsref(a, {RefArg(doubles({1, 1}, {2})), RefArg()})
     << '\n';
  Value const b = doubles({1, 1}, {0.5}, unit("m"));
  // Row 3 and column 4 both lie beyond the 2-by-3 a, and the assigned 0.5 m is 500 in the mm of a.
  os << "  a(3, 4) = " << b << "  gives "
     << data2::core::subsasgn(a, {RefArg(doubles({1, 1}, {3})), RefArg(doubles({1, 1}, {4}))}, b)
     << '\n';
  try {
    // a has six elements, so index 7 is out of range; the result is dropped because only the
    // exception matters here.
    data2::core::subsref(a, {RefArg(doubles({1, 1}, {7}))});
  } catch (dorn::MessageException const& e) {
    os << "  a(7)             -> " << e.key() << '\n';
  }
}
