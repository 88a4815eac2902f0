/// Concrete values read back from expression text. A concrete value prints as
/// a call of quorlex.ConcreteValue with its value tokens as literal arguments,
/// and parses back as a plain variable reference; resolve_concrete_values turns
/// every such reference whose arguments read back as a value into a
/// ConcreteValueExpr again, and rebuilds everything else unchanged.
///
/// @code
///   using namespace data2::core;
///   Expr e = parse_expr("2 * quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')");
///   Expr r = resolve_concrete_values(e, ValueTokensToValue());
///   // r is 2 * <ConcreteValueExpr of 2.5 m>; e is unchanged
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/expr.hpp>
#include <data2/core/tokens.hpp>

namespace data2::core {

/// A new tree: leaves and concrete values are shared with e, every operator
/// application, matrix, reference and unit binding is built anew. A reference
/// qualifies when its two entries are quorlex and ConcreteValue, only the last
/// has an argument list, and every argument is a number or string literal;
/// then the reader decides, and its empty result leaves the reference in
/// place (with its arguments not resolved further). The reader's exceptions
/// (a malformed number text, say) pass to the caller.
DATA2_CORE_API Expr resolve_concrete_values(Expr const& e, ValueTokensToValue const& reader);

}  // namespace data2::core
