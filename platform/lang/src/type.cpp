#include <lang/core/type.hpp>

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

namespace lang::core::type {

namespace {
char const* const kNames[count] = {"logical", "integer", "index", "double"};
char const* const kUserNames[count] = {"logical", "int32", "uint64", "double"};
}  // namespace

void throw_invalid(Id id) {
  throw std::out_of_range("lang::core::type: invalid element type code " + std::to_string(id));
}

std::ostream& operator<<(std::ostream& os, Id id) {
  if (is_valid(id)) return os << kNames[id];
  return os << "unknown(" << static_cast<std::int32_t>(id) << ')';
}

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
