// Taking constant expressions apart into operands and rebuilding them around
// new ones. Every count rule is checked before anything new is built.
#include "records.hpp"

#include <lang/core/exceptions.hpp>
#include <lang/core/op.hpp>

#include <type_traits>

namespace data2::core {

namespace {

using E = ConstantExpr;
using N1 = lang::core::tmpl::ExpressionsN<E, 1>;

// For alternatives that expose their one child through `operand()`; the result has exactly one
// entry.
template <class T>
ConstantExprs single(T const& node) {
  return ConstantExprs{node.operand()};
}

// The exception takes signed counts, hence the casts. `[[noreturn]]` lets a function with a result
// end in this call without a return statement.
[[noreturn]] void wrong_count(std::uint64_t expected, std::uint64_t actual) {
  throw lang::core::InvalidExpressionsN(static_cast<std::int64_t>(expected),
                                        static_cast<std::int64_t>(actual));
}

}  // namespace

// True only for a literal constant of scalar kind. An operator application is not one, even if it
// would evaluate to a scalar.
bool is_scalar_constant(ConstantExpr const& e) {
  auto const* c = get_if<lang::core::Constant>(&e);
  return c && lang::core::value_type(*c).id() == lang::core::type_kind::SCALAR;
}

ConstantExprs operands(ConvertDataType const& e) { return ConstantExprs{e.in()}; }
// The `N1` parameter settles the count before the call, so `in[0]` needs no check.
ConvertDataType operands(ConvertDataType const& e, N1 const& in) {
  return ConvertDataType(e.dataType(), in[0]);
}

ConstantExprs operands(ConvertUnit const& e) { return ConstantExprs{e.in()}; }
ConvertUnit operands(ConvertUnit const& e, N1 const& in) {
  return ConvertUnit(e.fromUnit(), e.toUnit(), in[0]);
}

// Gives start, stop or start, step, stop. Stop is always last, and the rebuild below reads the
// entries by the same positions.
ConstantExprs operands(ColonLength const& e) {
  ConstantExprs out;
  out.push_back(e.start());
  if (e.step()) out.push_back(*e.step());
  out.push_back(e.stop());
  return out;
}
// The old node is unnamed because nothing is taken from it: the number of children alone decides
// whether the result has a step.
ColonLength operands(ColonLength const&, ConstantExprs const& children) {
  if (children.size() == 2) return ColonLength(children[0], std::nullopt, children[1]);
  if (children.size() == 3) return ColonLength(children[0], children[1], children[2]);
  // Reached with 0, 1 or more than 3 children; the error names 2 as the expected count.
  wrong_count(2, children.size());
}

ConstantExprs operands(ConstantExpr const& e) {
  return visit(
      [](auto const& x) -> ConstantExprs {
        using T = std::decay_t<decltype(x)>;
        // The cast views the node's list as a plain `ConstantExprs`, which the return then copies,
        // so callers can edit the result without touching the node.
        if constexpr (std::is_same_v<T, E::Op> || std::is_same_v<T, E::Concatenate>) {
          return static_cast<ConstantExprs const&>(x.operands());
        } else if constexpr (std::is_same_v<T, E::Accum> || std::is_same_v<T, E::Extrema> ||
                             std::is_same_v<T, E::Reshape> || std::is_same_v<T, E::Repmat> ||
                             std::is_same_v<T, E::Conversion> || std::is_same_v<T, E::ToArray>) {
          return single(x);
        } else if constexpr (std::is_same_v<T, E::Conditional> ||
                             std::is_same_v<T, E::BlockIndex>) {
          // A new list, so that the node's own fixed-length vector is never handed out.
          ConstantExprs out;
          for (auto const& c : x.operands()) out.push_back(c);
          return out;
        } else if constexpr (std::is_same_v<T, E::ArrayIndex> ||
                             std::is_same_v<T, E::ScalarIndex>) {
          // The array goes first and the indices follow, so an access with two indices gives three
          // entries. The rebuild depends on this order.
          lang::core::tmpl::Expressions1<E> out(x.array());
          for (auto const& c : x.indices()) out.push_back(c);
          return static_cast<ConstantExprs&&>(out);
        } else if constexpr (std::is_same_v<T, ConvertDataType> || std::is_same_v<T, ConvertUnit> ||
                             std::is_same_v<T, ColonLength>) {
          return operands(x);
        } else {
          // Covers nodes such as `Replace` and `Pad` as well as leaves. They do hold expressions,
          // but a walk based on this function will not enter them.
          return ConstantExprs();
        }
      },
      e);
}

// Counterpart of the function above: children are expected in the order it returns them, and
// everything that is not an operand, such as kind, dimension, size or type, comes from `e`.
ConstantExpr operands(ConstantExpr const& e, ConstantExprs const& children) {
  return visit(
      [&](auto const& x) -> ConstantExpr {
        using T = std::decay_t<decltype(x)>;
        std::uint64_t const n = children.size();
        if constexpr (std::is_same_v<T, E::Op>) {
          lang::core::tmpl::Expressions1<E> list(children);
          // A two-operand operator given three children throws here, before any node is made.
          if (n != lang::core::op::arity(x.op())) throw lang::core::InvalidOpArity(x.op(), n);
          return E::Op(x.op(), std::move(list));
        } else if constexpr (std::is_same_v<T, E::Accum> || std::is_same_v<T, E::Extrema>) {
          N1 one(children);
          // `T` is whichever of the two matched, so one branch rebuilds both.
          return T(x.kind(), x.dim(), one[0]);
        } else if constexpr (std::is_same_v<T, E::Reshape> || std::is_same_v<T, E::Repmat>) {
          N1 one(children);
          return T(x.size(), one[0]);
        } else if constexpr (std::is_same_v<T, E::Conversion>) {
          N1 one(children);
          return T(x.type(), one[0]);
        } else if constexpr (std::is_same_v<T, E::ToArray>) {
          N1 one(children);
          return T(one[0]);
        } else if constexpr (std::is_same_v<T, E::Conditional>) {
          return T(lang::core::tmpl::ExpressionsN<E, 3>(children));
        } else if constexpr (std::is_same_v<T, E::BlockIndex>) {
          return T(lang::core::tmpl::ExpressionsN<E, 2>(children));
        } else if constexpr (std::is_same_v<T, E::ArrayIndex> ||
                             std::is_same_v<T, E::ScalarIndex>) {
          // Built from the full list first, so that `all[0]` is known to exist before it is read.
          lang::core::tmpl::Expressions1<E> all(children);
          ConstantExprs rest;
          // Starts at 1 to skip the array: with `n` of 3, entries 1 and 2 become the indices. With
          // `n` of 1 `rest` stays empty, and `Expressions1` judges that when `indices` is made.
          for (std::uint64_t i = 1; i < n; ++i) rest.push_back(all[i]);
          lang::core::tmpl::Expressions1<E> indices(std::move(rest));
          return T(all[0], std::move(indices));
        } else if constexpr (std::is_same_v<T, E::Concatenate>) {
          return T(x.dim(), lang::core::tmpl::Expressions1<E>(children));
        } else if constexpr (std::is_same_v<T, ConvertDataType> || std::is_same_v<T, ConvertUnit>) {
          return operands(x, N1(children));
        } else if constexpr (std::is_same_v<T, ColonLength>) {
          // The list is passed on unconverted because two counts are valid for this node.
          return operands(x, children);
        } else {
          // Alternatives reported as having no operands accept only an empty list and come back as
          // a copy of themselves.
          if (n != 0) wrong_count(0, n);
          return x;
        }
      },
      e);
}

}  // namespace data2::core
