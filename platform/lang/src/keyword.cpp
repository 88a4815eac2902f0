/*
 * Maps keyword, accumulation and extremum ids to their names through tables indexed by id, so each
 * table must follow the order of its ids. A bad keyword id throws, while the stream operators
 * report a bad id through the stream's state.
 */
#include <lang/core/accum.hpp>
#include <lang/core/keyword.hpp>

#include <array>
#include <ostream>
#include <stdexcept>
#include <string>

#include "text.hpp"

namespace lang::core {

namespace keyword {

dorn::BasicTableString<char> const& name(Id id) {
  // Interned once, on first use; the statics' initialisation is thread-safe.
  static std::array<dorn::BasicTableString<char>, 5> const names = {
      dorn::BasicTableString<char>("cat", 3), dorn::BasicTableString<char>("reshape", 7),
      dorn::BasicTableString<char>("repmat", 6), dorn::BasicTableString<char>("cast", 4),
      dorn::BasicTableString<char>("array", 5)};
  if (id < CAT || id > TO_ARRAY)
    throw std::out_of_range("lang::core::keyword: keyword id " + std::to_string(id));
  // Ids start at CAT rather than at zero, hence the subtraction; the range check above keeps the
  // index inside the five names.
  return names[static_cast<std::size_t>(id - CAT)];
}

}  // namespace keyword

namespace {
template <std::size_t N>
std::ostream& write_name(std::ostream& os, char const* const (&names)[N], std::int32_t id) {
  // The sign is tested before the cast, and a bad id sets failbit and writes no text.
  if (id < 0 || static_cast<std::size_t>(id) >= N) {
    os.setstate(std::ios_base::failbit);
    return os;
  }
  return detail::write_text(os, names[id]);
}
}  // namespace

namespace accum {
std::ostream& operator<<(std::ostream& os, Id id) {
  static constexpr char const* names[] = {"sum", "prod", "cumsum", "cumprod", "any", "all"};
  return write_name(os, names, id);
}
}  // namespace accum

namespace extrema {
std::ostream& operator<<(std::ostream& os, Id id) {
  static constexpr char const* names[] = {"min", "max"};
  return write_name(os, names, id);
}
}  // namespace extrema

}  // namespace lang::core
