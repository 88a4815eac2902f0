/// Text form of expression trees, in the syntax that parse_expr reads back:
/// operator applications are written from the operator table's templates with
/// the fewest parentheses that keep the tree's shape; literals, variable
/// references, matrices, unit bindings and concrete values have fixed forms.
///
/// @code
///   std::ostringstream os;
///   data2::core::out(os, ~0UL, 0, data2::core::parse_expr("(a+b)*c"));   // "(a + b) * c"
///   os << data2::core::Colon();                                           // ":"
/// @endcode
/// @file
#pragma once

#include <data2/core/expr.hpp>

#include <iosfwd>
#include <string>

namespace data2::core {

/// Writes e as the operand in slot `position` of an operator of binding level
/// `precedence`. At the outermost level pass any precedence above every
/// operator's (~0UL or op::max_precedence()) and position 0: no parentheses
/// are added around the whole. An alternative index out of range throws
/// std::logic_error "invalid visit". The stream's flags are left alone.
/// @param os the stream written to
/// @param precedence the binding level of the operator whose operand e is
/// @param position the operand's slot in that operator's template: 0, 1 or 2
/// @param e the expression
DATA2_CORE_API void out(std::ostream& os, unsigned long precedence, unsigned long position,
                        Expr const& e);
/// The operator application's form: its template with the operands written in
/// their slots, in parentheses when its own level binds more loosely than
/// `precedence`, or as loosely in a slot other than 0 (a two-part colon range
/// even in slot 0).
DATA2_CORE_API void out(std::ostream& os, unsigned long precedence, unsigned long position,
                        OpExpr const& e);

/// The outermost form of e, as out(os, ~0UL, 0, e) writes it.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Expr const& e);
/// The outermost form of e as a string. For a tree that parse_expr made, the
/// text reads back to an equal tree (unless its brackets nest deeper than
/// max_parse_depth); a concrete value reads back as the reference that
/// resolve_concrete_values turns into one.
DATA2_CORE_API std::string to_string(Expr const& e);

/// An operator application as its Expr prints it.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, OpExpr const& e);
/// A string literal as its Expr prints it: quoted, quotes inside doubled.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, StringExpr const& s);
/// An expression argument at the outermost level, a colon as ":".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Argument const& a);
/// ":".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Colon const& c);
/// "end".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, EndExpr const& e);
/// Single quotes around the text, each quote inside written twice.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, SingleQuotedString const& s);
/// The name, then "(", the arguments separated by ", ", ")" when a list is present.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, VarEntry const& v);
/// The entries separated by ".".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, VarExpr const& v);
/// The elements separated by ", ".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Row const& r);
/// "[", the rows separated by "; ", "]".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, MatrixExpr const& m);
/// "{expr, 'unit'}", the unit text as stored.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, UnitBindExpr const& u);
/// The class path "quorlex.ConcreteValue" called with the value's rendered tokens.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConcreteValueExpr const& c);

}  // namespace data2::core
