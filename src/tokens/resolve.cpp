// Resolution of printed concrete values inside expression trees. The walk
// keeps its own stack on the heap, so a tree of any depth resolves on a small
// thread stack, and only the nodes above a replaced reference are rebuilt.
#include <data2/core/resolve.hpp>

#include "core/walk.hpp"
#include "expr/nodes.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace data2::core {

namespace {

// The value a reference stands for when it is a printed concrete value.
boost::optional<Value> concrete_value(VarExpr const& v, ValueTokensToValue const& reader) {
  std::vector<dorn::ZelId> const& path = ConcreteValueExpr::ctor();
  auto const& entries = v.entries();
  if (entries.size() != path.size()) return boost::none;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!(entries[i].id() == path[i])) return boost::none;
    bool const last = i + 1 == path.size();
    if (static_cast<bool>(entries[i].arguments()) != last) return boost::none;
  }
  std::vector<ValueToken> tokens;
  Arguments const& args = *entries.back().arguments();
  tokens.reserve(args.size());
  for (Argument const& a : args) {
    Expr const* x = get_if<Expr>(&a);
    if (!x) return boost::none;
    if (auto const* n = get_if<dorn::NumberString>(x))
      tokens.emplace_back(NumericValueToken(std::string(n->begin(), n->end())));
    else if (auto const* s = get_if<StringExpr>(x))
      tokens.emplace_back(StringValueToken(s->text().string()));
    else
      return boost::none;
  }
  return reader(tokens);
}

}  // namespace

Expr resolve_concrete_values(Expr const& e, ValueTokensToValue const& reader) {
  struct Pending {
    Expr const* node;
    std::vector<Expr const*> children;
    std::size_t next = 0;
    std::size_t first_result;  // where this node's resolved children start
  };
  std::vector<Pending> stack;
  std::vector<Expr> results;
  std::vector<bool> changed;  // beside each result: whether it differs from its input

  // Either settles a node at once (a leaf, a concrete value, a printed
  // concrete value) or schedules its children.
  auto enter = [&](Expr const& x) {
    if (auto const* v = get_if<VarExpr>(&x)) {
      if (auto value = concrete_value(*v, reader)) {
        results.push_back(ConcreteValueExpr(*value));
        changed.push_back(true);
        return;
      }
    }
    Pending p{&x, {}, 0, results.size()};
    detail::child_nodes<Expr>(x, [&](Expr const& c) { p.children.push_back(&c); });
    stack.push_back(std::move(p));
  };

  enter(e);
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next < top.children.size()) {
      enter(*top.children[top.next++]);
      continue;
    }
    // A node none of whose children changed is kept as it is.
    std::size_t const first = top.first_result;
    bool const any = std::find(changed.begin() + static_cast<std::ptrdiff_t>(first), changed.end(),
                               true) != changed.end();
    Expr const* next = results.data() + first;
    Expr built = any ? detail::with_child_nodes(*top.node, next) : *top.node;
    stack.pop_back();
    results.resize(first);
    changed.resize(first);
    results.push_back(std::move(built));
    changed.push_back(any);
  }
  return std::move(results.back());
}

}  // namespace data2::core
