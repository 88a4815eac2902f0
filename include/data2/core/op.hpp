// The operators of the expression language and their table: binding level,
// operand count, host-language function name, printing template and token.
// Precedence 1 binds tightest; the printer and the parser both read this table.
//
//   auto n = data2::core::op::arity(data2::core::op::COLON3);               // 3
//   std::string const& t = data2::core::op::text(data2::core::op::DOTMUL);  // ".*"
//   std::ostringstream os;
//   os << data2::core::op::DOTPOWER;                                        // "dotpower"
#pragma once

#include <data2/core/export.hpp>
#include <dorn/table_string.hpp>

#include <boost/optional.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace data2::core::op {

// Stored as a signed 32-bit integer; operator>> stores -1 for a word that
// names no operator, so callers test for it.
enum Id : std::int32_t {
  POWER,
  DOTPOWER,
  TRANS,
  DOTTRANS,
  NOT,
  UPLUS,
  UMINUS,
  MUL,
  DOTMUL,
  DIV,
  DOTDIV,
  RDIV,
  DOTRDIV,
  ADD,
  SUB,
  COLON3,
  COLON2,
  LT,
  LE,
  GT,
  GE,
  EQ,
  NE,
  AND,
  OR,
  ANDAND,
  OROR,
};

// The number of operators; valid ids are 0 to count - 1.
inline constexpr std::int32_t count = 27;

// Every function below takes one of the 27 ids; another value throws
// std::out_of_range rather than reading outside the tables.
DATA2_CORE_API unsigned long arity(Id id);
DATA2_CORE_API unsigned long precedence(Id id);
// One more than the loosest level (11).
DATA2_CORE_API unsigned long max_precedence();
// The host language's function for the operator; empty for ANDAND and OROR.
DATA2_CORE_API boost::optional<dorn::ZelId> const& zel_name(Id id);
// The printing template: "%0", "%1", "%2" mark the operand places.
DATA2_CORE_API std::string const& format(Id id);
// The operator token, taken from the template.
DATA2_CORE_API std::string const& text(Id id);

// Writes the lower-case enumerator name ("dotpower").
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Id const& id);
// Reads one word; an unknown word stores -1 and leaves the stream state as the
// word extraction left it (it does not fail the stream).
DATA2_CORE_API std::istream& operator>>(std::istream& is, Id& id);

}  // namespace data2::core::op
