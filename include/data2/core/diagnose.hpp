/// Where and why expression text does not parse: the place in the caller's
/// text where reading stopped, the token found there, what would have been
/// read instead, and, for the grammar's well-known traps, what to write.
///
/// @code
///   auto problem = data2::core::diagnose_expr("a(1,2");
///   // problem->column == 6, problem->message() == "expected ',' or ')' at the end of the text"
///   bool fine = !data2::core::diagnose_expr("a(1, 2)");   // true
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace data2::core {

/// A syntax error of parse_expr, located. The place is the furthest point the
/// reader got to before every way on failed: the byte where a token was
/// missing or wrong, in the text as given (the blank that "2.^x" gets before
/// its dotted operator is not counted).
struct SyntaxProblem {
  /// Bytes before the place, from the start of the text.
  std::size_t offset = 0;
  /// The line of the place, 1-based; lines end at '\n'.
  std::size_t line = 1;
  /// The column of the place, 1-based, in bytes from the start of its line.
  std::size_t column = 1;
  /// The token at the place, at most 32 bytes of it; empty at the end of the
  /// text.
  std::string found;
  /// What would have been read there, in words: "')'", "an operand", "',' or
  /// ')'", "',' between matrix elements or ']'", "a closing quote"; for text
  /// nested too deep, "at most 1000 nested brackets".
  std::string expected;
  /// For a well-known trap of the grammar, what the language wants instead
  /// ("matrix elements are separated by ','; write [1, 2]"); empty otherwise.
  std::string hint;
  /// Brackets nest deeper than max_parse_depth; the place is the first
  /// bracket past the limit.
  bool too_deep = false;

  /// One line for a user: "expected ')', found ']'", "expected an operand at
  /// the end of the text", with the hint in brackets after it.
  DATA2_CORE_API std::string message() const;
};

/// Nothing when parse_expr reads the text; the problem when parse_expr would
/// throw its SyntaxError. The text is read again to find the place, so this
/// costs a second parse, and parse_expr itself pays nothing for it. Errors of
/// the identifier, number and unit-text checks pass through unchanged, as they
/// do from parse_expr. Safe to call from several threads at once.
DATA2_CORE_API std::optional<SyntaxProblem> diagnose_expr(std::string_view text);

}  // namespace data2::core
