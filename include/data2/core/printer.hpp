// Text form of expression trees, in the syntax that parse_expr reads back:
// operator applications are written from the operator table's templates with
// the fewest parentheses that keep the tree's shape; literals, variable
// references, matrices, unit bindings and concrete values have fixed forms.
//
//   std::ostringstream os;
//   data2::core::out(os, ~0UL, 0, data2::core::parse_expr("(a+b)*c"));   // "(a + b) * c"
//   os << data2::core::Colon();                                           // ":"
#pragma once

#include <data2/core/expr.hpp>

#include <iosfwd>
#include <string>

namespace data2::core {

// Writes e as the operand in slot `position` of an operator of binding level
// `precedence`. At the outermost level pass any precedence above every
// operator's (~0UL or op::max_precedence()) and position 0: no parentheses
// are added around the whole. An alternative index out of range throws
// std::logic_error "invalid visit". The stream's flags are left alone.
DATA2_CORE_API void out(std::ostream& os, unsigned long precedence, unsigned long position,
                        Expr const& e);
DATA2_CORE_API void out(std::ostream& os, unsigned long precedence, unsigned long position,
                        OpExpr const& e);

// The outermost form of e, as out(os, ~0UL, 0, e) writes it.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Expr const& e);
DATA2_CORE_API std::string to_string(Expr const& e);

// An operator application and a string literal as their Expr prints them.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, OpExpr const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, StringExpr const& s);
// An expression argument at the outermost level, a colon as ":".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Argument const& a);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Colon const& c);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, EndExpr const& e);
// Single quotes around the text, each quote inside written twice.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, SingleQuotedString const& s);
// The name, then "(", the arguments separated by ", ", ")" when a list is present.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, VarEntry const& v);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, VarExpr const& v);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Row const& r);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, MatrixExpr const& m);
// "{expr, 'unit'}", the unit text as stored.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, UnitBindExpr const& u);
// The class path "quorlex.ConcreteValue" called with the value's rendered tokens.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConcreteValueExpr const& c);

}  // namespace data2::core
