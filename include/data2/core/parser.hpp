/// The reader of parameter expression text: numbers, strings, `end`, matrices,
/// dotted variable references with call or index arguments, unit bindings
/// {expr, 'unit'}, parentheses, and the prefix, postfix and binary operators of
/// the operator table, whose tokens and binding levels it derives from that table.
///
/// @code
///   data2::core::Expr e = data2::core::parse_expr("{x + 1, 'm/s'}");
///   std::string text = data2::core::to_string(e);      // "{x + 1, 'm/s'}"
///   data2::core::parse_expr("1 2");   // throws dorn::MessageException, key "SyntaxError"
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/expr.hpp>

#include <cstddef>
#include <string>

namespace data2::core {

/// The deepest nesting of brackets parse_expr accepts: parentheses, matrix
/// brackets, unit-binding braces and argument lists, in any mix, nest at most
/// this deep. Deeper text is a syntax error, so parsing hostile text stays well
/// inside a small thread stack. Nothing else is bounded: a chain such as
/// 1+1+...+1, a run of prefix or postfix operators and a long argument or
/// matrix list cost heap memory only, and the tree's depth is unbounded.
inline constexpr std::size_t max_parse_depth = 1000;

/// Parses the whole text into an Expr; the text is not changed. Malformed text,
/// or brackets nested deeper than max_parse_depth, throws a dorn::MessageException
/// with component "tarvon:common:data2:core:expr", key "SyntaxError" and one
/// argument: the text as read, after the blank that a number like "2." gets
/// before a dotted operator ("2.^x" is read as "2 .^x"). Errors of the
/// identifier, number and unit-text checks pass through unchanged (a unit
/// text is checked for its syntax only: its names are not looked up here).
/// Safe to call from several threads at once. Where and why the text failed:
/// diagnose_expr in <data2/core/diagnose.hpp>.
DATA2_CORE_API Expr parse_expr(std::string const& text);

namespace detail {
/// The bytes that parsed trees take from the reader's own node storage, in
/// whole chunks: every chunk that a live tree or a thread's parsing holds.
/// Their other storage is on the heap. For the memory benchmark.
DATA2_CORE_API std::size_t node_range_bytes() noexcept;
}  // namespace detail

}  // namespace data2::core
