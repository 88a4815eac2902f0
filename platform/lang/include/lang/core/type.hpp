// Element types of the array library: the four codes, their printed and user
// names, and the mapping between a code and its C++ element type.
//
//   lang::core::type::Id id = lang::core::type::DOUBLE;
//   std::cout << id;                                  // "double"
//   using Index = lang::core::type::element_t<lang::core::type::INDEX>;   // unsigned long
#pragma once

#include <cstdint>
#include <iosfwd>
#include <type_traits>
#include <utility>

#include <dorn/table_string.hpp>

namespace lang::core::type {

// The codes order every per-type list of the library (variants, tables).
enum Id : std::int32_t {
  NONE = -1,  // what the reader stores for a word that names no element type
  LOGICAL = 0,
  INTEGER = 1,
  INDEX = 2,
  DOUBLE = 3,
};

inline constexpr int count = 4;

constexpr bool is_valid(Id id) noexcept { return id >= LOGICAL && id <= DOUBLE; }

// Writes "logical", "integer", "index" or "double". A code outside the four
// writes "unknown(<code>)" so that a diagnostic never reads back as a type.
std::ostream& operator<<(std::ostream& os, Id id);

// Reads one blank-delimited word (honouring the stream's skipws flag). A word
// that names no element type stores NONE and leaves the stream good; a failed
// word extraction fails the stream as usual and leaves id unchanged.
std::istream& operator>>(std::istream& is, Id& id);

// The names users see in messages: "logical", "int32", "uint64", "double".
// Throws std::out_of_range for a code outside the four.
dorn::BasicTableString<char> to_user_name(Id id);

// Code -> element type.
template <Id I>
struct element;
template <>
struct element<LOGICAL> {
  using type = bool;
};
template <>
struct element<INTEGER> {
  using type = int;
};
template <>
struct element<INDEX> {
  using type = unsigned long;
};
template <>
struct element<DOUBLE> {
  using type = double;
};
template <Id I>
using element_t = typename element<I>::type;

// Element type -> code.
template <class T>
struct id_of;
template <>
struct id_of<bool> : std::integral_constant<Id, LOGICAL> {};
template <>
struct id_of<int> : std::integral_constant<Id, INTEGER> {};
template <>
struct id_of<unsigned long> : std::integral_constant<Id, INDEX> {};
template <>
struct id_of<double> : std::integral_constant<Id, DOUBLE> {};
template <class T>
inline constexpr Id id_of_v = id_of<T>::value;

template <class T>
concept Element = std::is_same_v<T, bool> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, double>;

// Calls f(std::type_identity<T>{}) for the element type T of id; the one place
// where a runtime code turns into a type. Throws std::out_of_range for a code
// outside the four.
[[noreturn]] void throw_invalid(Id id);
template <class F>
decltype(auto) dispatch(Id id, F&& f) {
  switch (id) {
    case LOGICAL:
      return std::forward<F>(f)(std::type_identity<bool>{});
    case INTEGER:
      return std::forward<F>(f)(std::type_identity<int>{});
    case INDEX:
      return std::forward<F>(f)(std::type_identity<unsigned long>{});
    case DOUBLE:
      return std::forward<F>(f)(std::type_identity<double>{});
    default:
      throw_invalid(id);
  }
}

}  // namespace lang::core::type

namespace lang::core {
// Callers name it from the library's namespace as well.
using type::to_user_name;
}  // namespace lang::core
