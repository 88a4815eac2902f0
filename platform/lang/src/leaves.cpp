// Texts of the constant-expression leaves: colon ranges, identity and uniform arrays.
#include <lang/core/leaves.hpp>

#include <ostream>
#include <string>
#include <variant>

#include "text.hpp"

namespace lang::core {

// The step stands in the middle: 1 to 9 in steps of 2 reads "colon(1, 2, 9)".
std::ostream& operator<<(std::ostream& os, Colon const& c) {
  std::string s = "colon(";
  detail::append_text(s, c.start());
  s += ", ";
  detail::append_text(s, c.step());
  s += ", ";
  detail::append_text(s, c.stop());
  s += ')';
  return detail::write_text(os, s);
}

// The element type goes in the angle brackets and the extents in the round ones, as in
// "eye<double>(3, 3)".
std::ostream& operator<<(std::ostream& os, Eye const& e) {
  std::string s = "eye<";
  detail::append_type_name(s, e.type());
  s += ">(";
  detail::append_extents(s, e.size(), ", ");
  s += ')';
  return detail::write_text(os, s);
}

// Here the extents take the angle brackets, as in "uniform<2, 3>(1)". The element type is not
// shown, so an integer 1 and a double 1 read alike.
std::ostream& operator<<(std::ostream& os, UniformArray const& u) {
  std::string s = "uniform<";
  detail::append_extents(s, u.size(), ", ");
  s += ">(";
  std::visit([&](auto v) { detail::append_text(s, v); }, u.value().value());
  s += ')';
  return detail::write_text(os, s);
}

}  // namespace lang::core
