// Keywords of the constant-expression texts: the names written before the
// array-shaping applications (concatenation, reshape, repetition, element-type
// conversion, conversion to an array).
//
//   lang::core::keyword::name(lang::core::keyword::CAT);      // "cat"
//   lang::core::keyword::name(lang::core::keyword::RESHAPE);  // "reshape"
//   std::string(lang::core::keyword::name(lang::core::keyword::TO_ARRAY).view());
#pragma once

#include <dorn/table_string.hpp>

#include <cstdint>

namespace lang::core::keyword {

// The ids below 6 name keywords of the array language that constant
// expressions never print; only 6 to 10 are offered.
enum Id : std::int32_t {
  CAT = 6,
  RESHAPE = 7,
  REPMAT = 8,
  CAST = 9,
  TO_ARRAY = 10,
};

// The keyword's text; an id outside 6 to 10 throws std::out_of_range.
dorn::BasicTableString<char> const& name(Id id);

}  // namespace lang::core::keyword
