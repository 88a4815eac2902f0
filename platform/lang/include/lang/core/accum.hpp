// Kinds of the reductions along one dimension of an array: accumulations
// (sums, products, any, all) and extrema (minimum, maximum).
//
//   std::ostringstream os;
//   os << lang::core::accum::SUM << ' ' << lang::core::extrema::MAX;  // "sum max"
//   lang::core::accum::Id k = lang::core::accum::CUMPROD;
#pragma once

#include <cstdint>
#include <iosfwd>

namespace lang::core {

namespace accum {
enum Id : std::int32_t { SUM = 0, PROD = 1, CUMSUM = 2, CUMPROD = 3, ANY = 4, ALL = 5 };
// Writes the kind's name; an id outside the enumeration sets failbit and writes nothing.
std::ostream& operator<<(std::ostream& os, Id id);
}  // namespace accum

namespace extrema {
enum Id : std::int32_t { MIN = 0, MAX = 1 };
// Writes the kind's name; an id outside the enumeration sets failbit and writes nothing.
std::ostream& operator<<(std::ostream& os, Id id);
}  // namespace extrema

}  // namespace lang::core
