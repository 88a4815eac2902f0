/// The operators of the expression language and their table: binding level,
/// operand count, host-language function name, printing template and token.
/// Precedence 1 binds tightest; the printer and the parser both read this table.
///
/// @code
///   auto n = data2::core::op::arity(data2::core::op::COLON3);               // 3
///   std::string const& t = data2::core::op::text(data2::core::op::DOTMUL);  // ".*"
///   std::ostringstream os;
///   os << data2::core::op::DOTPOWER;                                        // "dotpower"
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <dorn/table_string.hpp>

#include <boost/optional.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>

/// The table, one row per operator in id order: enumerator, host-language
/// function ("" for none), printing template, precedence, arity. The
/// enumeration, the count and every derived table are made from these rows,
/// so an operator is added here and nowhere else.
#define DATA2_CORE_OPERATOR_TABLE(X)       \
  X(POWER, "mpower", "%0^%1", 1, 2)        \
  X(DOTPOWER, "power", "%0.^%1", 1, 2)     \
  X(TRANS, "ctranspose", "%0'", 1, 1)      \
  X(DOTTRANS, "transpose", "%0.'", 1, 1)   \
  X(NOT, "not", "~%0", 2, 1)               \
  X(UPLUS, "uplus", "+%0", 2, 1)           \
  X(UMINUS, "uminus", "-%0", 2, 1)         \
  X(MUL, "mtimes", "%0 * %1", 3, 2)        \
  X(DOTMUL, "times", "%0 .* %1", 3, 2)     \
  X(DIV, "mrdivide", "%0 / %1", 3, 2)      \
  X(DOTDIV, "rdivide", "%0 ./ %1", 3, 2)   \
  X(RDIV, "mldivide", "%0 \\ %1", 3, 2)    \
  X(DOTRDIV, "ldivide", "%0 .\\ %1", 3, 2) \
  X(ADD, "plus", "%0 + %1", 4, 2)          \
  X(SUB, "minus", "%0 - %1", 4, 2)         \
  X(COLON3, "colon", "%0:%1:%2", 5, 3)     \
  X(COLON2, "colon", "%0:%1", 5, 2)        \
  X(LT, "lt", "%0 < %1", 6, 2)             \
  X(LE, "le", "%0 <= %1", 6, 2)            \
  X(GT, "gt", "%0 > %1", 6, 2)             \
  X(GE, "ge", "%0 >= %1", 6, 2)            \
  X(EQ, "eq", "%0 == %1", 6, 2)            \
  X(NE, "ne", "%0 ~= %1", 6, 2)            \
  X(AND, "and", "%0 & %1", 7, 2)           \
  X(OR, "or", "%0 | %1", 8, 2)             \
  X(ANDAND, "", "%0 && %1", 9, 2)          \
  X(OROR, "", "%0 || %1", 10, 2)

namespace data2::core::op {

#define DATA2_CORE_OPERATOR_ENUMERATOR(name, ...) name,
/// The operators, one enumerator per row of DATA2_CORE_OPERATOR_TABLE, POWER (0)
/// to OROR (26). Stored as a signed 32-bit integer; operator>> stores -1 for a
/// word that names no operator, so callers test for it.
enum Id : std::int32_t { DATA2_CORE_OPERATOR_TABLE(DATA2_CORE_OPERATOR_ENUMERATOR) };
#undef DATA2_CORE_OPERATOR_ENUMERATOR

#define DATA2_CORE_OPERATOR_PLUS_ONE(...) +1
/// The number of operators, one per row of the table; valid ids are 0 to count - 1.
inline constexpr std::int32_t count = 0 DATA2_CORE_OPERATOR_TABLE(DATA2_CORE_OPERATOR_PLUS_ONE);
#undef DATA2_CORE_OPERATOR_PLUS_ONE

/// Where the operator's token stands, read from its template: before the one
/// operand (prefix), after it (postfix), or between the operands (infix,
/// COLON3's two colons included).
enum class Fixity : std::uint8_t { PREFIX, POSTFIX, INFIX };

// Every function below takes one of the 27 ids; another value throws
// std::out_of_range rather than reading outside the tables.

/// The number of operands: 1, 2, or 3 for COLON3. std::out_of_range for an id
/// outside the 27.
DATA2_CORE_API unsigned long arity(Id id);
/// The binding level: 1 binds tightest (^, the transposes), 10 loosest (||).
/// std::out_of_range for an id outside the 27.
DATA2_CORE_API unsigned long precedence(Id id);
/// One more than the loosest level (11).
DATA2_CORE_API unsigned long max_precedence();
/// The host language's function for the operator; empty for ANDAND and OROR.
DATA2_CORE_API boost::optional<dorn::ZelId> const& zel_name(Id id);
/// The printing template: "%0", "%1", "%2" mark the operand places.
DATA2_CORE_API std::string const& format(Id id);
/// The operator token, taken from the template.
DATA2_CORE_API std::string const& text(Id id);
/// Prefix, postfix or infix, taken from the template.
DATA2_CORE_API Fixity fixity(Id id);

/// Writes the lower-case enumerator name ("dotpower").
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Id const& id);
/// Reads one word; an unknown word stores -1 and leaves the stream state as the
/// word extraction left it (it does not fail the stream).
DATA2_CORE_API std::istream& operator>>(std::istream& is, Id& id);

}  // namespace data2::core::op
