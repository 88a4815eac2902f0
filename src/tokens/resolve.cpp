// Resolution of printed concrete values inside expression trees.
#include <data2/core/resolve.hpp>

#include <string>
#include <vector>

namespace data2::core {

namespace {

class Resolver {
 public:
  explicit Resolver(ValueTokensToValue const& reader) : reader_(reader) {}

  Expr operator()(Expr const& e) const {
    return visit([&](auto const& node) { return rebuild(e, node); }, e);
  }
  // Arguments: expressions resolved, colons kept.
  Argument argument(Expr const& x) const { return Argument((*this)(x)); }
  Argument argument(Colon const&) const { return Argument(Colon()); }

 private:
  // Leaves and concrete values: the same node.
  Expr rebuild(Expr const& e, dorn::NumberString const&) const { return e; }
  Expr rebuild(Expr const& e, StringExpr const&) const { return e; }
  Expr rebuild(Expr const& e, EndExpr const&) const { return e; }
  Expr rebuild(Expr const& e, ConcreteValueExpr const&) const { return e; }

  Expr rebuild(Expr const&, OpExpr const& op) const {
    Expressions<Expr> operands;
    for (Expr const& x : op.operands()) operands.push_back((*this)(x));
    return OpExpr(op.id(), Expressions1<Expr>(std::move(operands)));
  }

  Expr rebuild(Expr const&, MatrixExpr const& m) const {
    Expressions<Row> rows;
    for (Row const& row : m.rows()) {
      Expressions<Expr> exprs;
      for (Expr const& x : row.exprs()) exprs.push_back((*this)(x));
      rows.push_back(Row(exprs));
    }
    return MatrixExpr(rows);
  }

  Expr rebuild(Expr const&, UnitBindExpr const& u) const {
    return UnitBindExpr((*this)(u.expr()), u.unitStr());
  }

  Expr rebuild(Expr const&, VarExpr const& v) const {
    if (auto value = concrete_value(v)) return ConcreteValueExpr(*value);
    Expressions<VarEntry> entries;
    for (VarEntry const& entry : v.entries()) {
      if (!entry.arguments()) {
        entries.push_back(VarEntry(entry.id(), boost::none));
        continue;
      }
      Arguments args;
      for (Argument const& a : *entry.arguments())
        args.push_back(visit([&](auto const& x) -> Argument { return argument(x); }, a));
      entries.push_back(VarEntry(entry.id(), args));
    }
    return VarExpr(Expressions1<VarEntry>(std::move(entries)));
  }

  // The value a reference stands for when it is a printed concrete value.
  boost::optional<Value> concrete_value(VarExpr const& v) const {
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
    return reader_(tokens);
  }

  ValueTokensToValue const& reader_;
};

}  // namespace

Expr resolve_concrete_values(Expr const& e, ValueTokensToValue const& reader) {
  return Resolver(reader)(e);
}

}  // namespace data2::core
