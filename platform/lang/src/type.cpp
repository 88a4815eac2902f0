/*
 * Converts element type codes to and from text. Two tables indexed by the code hold the library's
 * own names and the user-facing ones, so both must keep the order of the codes. Printing accepts
 * an unknown code, while to_user_name throws on it.
 */
#include <lang/core/type.hpp>

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "text.hpp"

namespace lang::core::type {

namespace {
char const* const kNames[count] = {"logical", "integer", "index", "double"};
char const* const kUserNames[count] = {"logical", "int32", "uint64", "double"};
}  // namespace

void throw_invalid(Id id) {
  throw std::out_of_range("lang::core::type: invalid element type code " + std::to_string(id));
}

std::ostream& operator<<(std::ostream& os, Id id) {
  if (is_valid(id)) return detail::write_text(os, kNames[id]);
  std::string s;
  detail::append_type_name(s, id);
  return detail::write_text(os, s);
}

// A failed read leaves id untouched. An unknown word gives NONE with the stream still good, so
// callers must test id as well.
std::istream& operator>>(std::istream& is, Id& id) {
  std::string word;
  if (!(is >> word)) return is;
  id = NONE;
  for (int i = 0; i < count; ++i)
    if (word == kNames[i]) id = static_cast<Id>(i);
  return is;
}

dorn::BasicTableString<char> to_user_name(Id id) {
  if (!is_valid(id)) throw_invalid(id);
  std::string_view const name = kUserNames[id];
  return dorn::BasicTableString<char>(name.data(), name.size());
}

}  // namespace lang::core::type

namespace lang::core::detail {

void append_type_name(std::string& out, type::Id id) {
  if (type::is_valid(id)) {
    out += type::kNames[id];
    return;
  }
  // Keeps a bad code visible instead of throwing: 9 reads "unknown(9)".
  out += "unknown(";
  append_text(out, static_cast<std::int32_t>(id));
  out += ')';
}

}  // namespace lang::core::detail
