// The two tree queries: used identifiers and dot referencing.
#include <data2/core/queries.hpp>

#include <type_traits>

namespace data2::core {
namespace {

template <class T>
using Plain = std::decay_t<T>;

void collect(Expr const& e, IdSet& ids);

// Colon arguments hold no names; a forged index still throws "invalid visit".
void collect(Arguments const& args, IdSet& ids) {
  for (Argument const& a : args)
    visit(
        [&ids](auto const& x) {
          if constexpr (std::is_same_v<Plain<decltype(x)>, Expr>) collect(x, ids);
        },
        a);
}

void collect(Expr const& e, IdSet& ids) {
  visit(
      [&ids](auto const& v) {
        using T = Plain<decltype(v)>;
        if constexpr (std::is_same_v<T, OpExpr>) {
          for (Expr const& o : v.operands()) collect(o, ids);
        } else if constexpr (std::is_same_v<T, VarExpr>) {
          // Names after a dot are fields, not variables.
          ids.insert(v.entries().front().id());
          for (VarEntry const& entry : v.entries())
            if (auto const& args = entry.arguments()) collect(*args, ids);
        } else if constexpr (std::is_same_v<T, MatrixExpr>) {
          for (Row const& r : v.rows())
            for (Expr const& x : r.exprs()) collect(x, ids);
        } else if constexpr (std::is_same_v<T, UnitBindExpr>) {
          collect(v.expr(), ids);
        }
      },
      e);
}

bool dotted(Expr const& e);

bool dotted(Arguments const& args) {
  for (Argument const& a : args) {
    bool const hit = visit(
        [](auto const& x) -> bool {
          if constexpr (std::is_same_v<Plain<decltype(x)>, Expr>)
            return dotted(x);
          else
            return false;
        },
        a);
    if (hit) return true;
  }
  return false;
}

bool dotted(Expr const& e) {
  return visit(
      [](auto const& v) -> bool {
        using T = Plain<decltype(v)>;
        if constexpr (std::is_same_v<T, OpExpr>) {
          for (Expr const& o : v.operands())
            if (dotted(o)) return true;
          return false;
        } else if constexpr (std::is_same_v<T, VarExpr>) {
          if (v.entries().size() > 1) return true;
          auto const& args = v.entries().front().arguments();
          return args && dotted(*args);
        } else if constexpr (std::is_same_v<T, MatrixExpr>) {
          for (Row const& r : v.rows())
            for (Expr const& x : r.exprs())
              if (dotted(x)) return true;
          return false;
        } else if constexpr (std::is_same_v<T, UnitBindExpr>) {
          return dotted(v.expr());
        } else {
          return false;
        }
      },
      e);
}

}  // namespace

void UsedIds::operator()(Expr const& expr, IdSet& ids) const { collect(expr, ids); }

bool contains_dot_referencing(Expr const& expr) { return dotted(expr); }

}  // namespace data2::core
