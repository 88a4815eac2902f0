// Resolution of printed concrete values inside expression trees. The walk
// keeps its own stack on the heap, so a tree as deep as the parser allows
// resolves on a small thread stack whatever the build's frame sizes.
#include <data2/core/resolve.hpp>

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

// The expressions inside a composite node that the walk resolves, in order.
struct Children {
  std::vector<Expr const*>& out;

  void operator()(dorn::NumberString const&) const {}
  void operator()(StringExpr const&) const {}
  void operator()(EndExpr const&) const {}
  void operator()(ConcreteValueExpr const&) const {}
  void operator()(OpExpr const& op) const {
    for (Expr const& x : op.operands()) out.push_back(&x);
  }
  void operator()(MatrixExpr const& m) const {
    for (Row const& row : m.rows())
      for (Expr const& x : row.exprs()) out.push_back(&x);
  }
  void operator()(UnitBindExpr const& u) const { out.push_back(&u.expr()); }
  void operator()(VarExpr const& v) const {
    for (VarEntry const& entry : v.entries()) {
      if (!entry.arguments()) continue;
      for (Argument const& a : *entry.arguments()) visit([&](auto const& x) { argument(x); }, a);
    }
  }
  void argument(Expr const& x) const { out.push_back(&x); }
  void argument(Colon const&) const {}
};

// Rebuilds a composite node from its resolved children, taken in the order
// Children listed them.
struct Rebuild {
  Expr const& self;
  Expr const* next;

  Expr take() { return *next++; }

  Expr operator()(dorn::NumberString const&) { return self; }
  Expr operator()(StringExpr const&) { return self; }
  Expr operator()(EndExpr const&) { return self; }
  Expr operator()(ConcreteValueExpr const&) { return self; }
  Expr operator()(OpExpr const& op) {
    Expressions<Expr> operands;
    for (std::size_t i = 0; i < op.operands().size(); ++i) operands.push_back(take());
    return OpExpr(op.id(), Expressions1<Expr>(std::move(operands)));
  }
  Expr operator()(MatrixExpr const& m) {
    Expressions<Row> rows;
    for (Row const& row : m.rows()) {
      Expressions<Expr> exprs;
      for (std::size_t i = 0; i < row.exprs().size(); ++i) exprs.push_back(take());
      rows.push_back(Row(exprs));
    }
    return MatrixExpr(rows);
  }
  Expr operator()(UnitBindExpr const& u) { return UnitBindExpr(take(), u.unitStr()); }
  Expr operator()(VarExpr const& v) {
    Expressions<VarEntry> entries;
    for (VarEntry const& entry : v.entries()) {
      if (!entry.arguments()) {
        entries.push_back(VarEntry(entry.id(), boost::none));
        continue;
      }
      Arguments args;
      for (Argument const& a : *entry.arguments())
        args.push_back(get_if<Expr>(&a) ? Argument(take()) : Argument(Colon()));
      entries.push_back(VarEntry(entry.id(), args));
    }
    return VarExpr(Expressions1<VarEntry>(std::move(entries)));
  }
};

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

  // Either settles a node at once (a leaf, a concrete value, a printed
  // concrete value) or schedules its children.
  auto enter = [&](Expr const& x) {
    if (auto const* v = get_if<VarExpr>(&x)) {
      if (auto value = concrete_value(*v, reader)) {
        results.push_back(ConcreteValueExpr(*value));
        return;
      }
    }
    Pending p{&x, {}, 0, results.size()};
    visit(Children{p.children}, x);
    stack.push_back(std::move(p));
  };

  enter(e);
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next < top.children.size()) {
      enter(*top.children[top.next++]);
      continue;
    }
    std::size_t const first = top.first_result;
    Expr built = visit(Rebuild{*top.node, results.data() + first}, *top.node);
    stack.pop_back();
    results.resize(first);
    results.push_back(std::move(built));
  }
  return std::move(results.back());
}

}  // namespace data2::core
