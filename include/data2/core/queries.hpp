/// Read-only questions asked of a parsed expression tree: which variables it
/// uses (the root name of every variable reference, arguments and matrix
/// elements included), and whether it refers to a field with a dot.
///
/// @code
///   data2::core::IdSet ids;
///   data2::core::UsedIds()(data2::core::parse_expr("a.b(c + d.e, :)"), ids);   // a, c, d
///   bool dotted = data2::core::contains_dot_referencing(data2::core::parse_expr("x(1).y"));
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/expr.hpp>

#include <boost/unordered_set.hpp>

namespace data2::core {

/// Identifiers hashed with their own hash and compared by text.
using IdSet = boost::unordered_set<dorn::ZelId>;

/// Adds the identifier of the first entry of every variable reference in the
/// tree; what the set already holds stays, the set is never cleared.
struct UsedIds {
  /// Adds the root names of expr's variable references to ids. The set must
  /// not be shared with a concurrent call.
  DATA2_CORE_API void operator()(Expr const& expr, IdSet& ids) const;
};

/// True when the tree holds a variable reference of two or more entries.
/// Dotted operators (".*", ".'") have nothing to do with it.
DATA2_CORE_API bool contains_dot_referencing(Expr const& expr);

}  // namespace data2::core
