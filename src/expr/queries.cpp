// The two tree queries: used identifiers and dot referencing, each a walk over
// every expression node of the tree.
#include <data2/core/queries.hpp>

#include "core/walk.hpp"
#include "expr/nodes.hpp"

namespace data2::core {

// Names after a dot are fields, not variables.
void UsedIds::operator()(Expr const& expr, IdSet& ids) const {
  detail::preorder(expr, [&](Expr const& e) {
    if (auto const* v = get_if<VarExpr>(&e)) ids.insert(v->entries().front().id());
    return true;
  });
}

bool contains_dot_referencing(Expr const& expr) {
  bool dotted = false;
  detail::preorder(expr, [&](Expr const& e) {
    auto const* v = get_if<VarExpr>(&e);
    dotted = v && v->entries().size() > 1;
    return !dotted;
  });
  return dotted;
}

}  // namespace data2::core
