// The tour's section on value tokens: a value printed as text, parsed back
// and resolved into a concrete value again.
#include <data2/core.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <ostream>
#include <sstream>

#include "tour.hpp"

namespace {

using namespace data2::core;

Value sample() {
  lang::core::Array<double> a(lang::core::ArraySize{1, 3});
  double* x = a.x();
  x[0] = 0.5;
  x[1] = 9.81;
  x[2] = 1e-3;
  return Value(ValueData(std::move(a)),
               units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors("m/s^2")));
}

char const* kind(Expr const& e) {
  if (get_if<ConcreteValueExpr>(&e)) return "a concrete value";
  if (get_if<VarExpr>(&e)) return "a variable reference";
  return "another expression";
}

void show(std::ostream& os, std::string const& text) {
  Expr const parsed = parse_expr(text);
  Expr const resolved = resolve_concrete_values(parsed, ValueTokensToValue());
  os << "parsed:   " << kind(parsed) << "\nresolved: " << kind(resolved);
  if (auto const* c = get_if<ConcreteValueExpr>(&resolved)) os << ", " << c->value();
  os << '\n';
}

}  // namespace

void tour_tokens(std::ostream& os) {
  Value const v = sample();
  os << "value:    " << v << "\ntokens:  ";
  for (ValueToken const& t : value_to_value_tokens(v)) os << ' ' << t;
  std::ostringstream text;
  text << Expr(ConcreteValueExpr(v));
  os << "\nprinted:  " << text.str() << '\n';
  show(os, text.str());

  // A negative element prints as a unary minus, which is not a literal token:
  // the reference stays a reference.
  lang::core::Array<int> n(lang::core::ArraySize{1, 1});
  n.x()[0] = -5;
  std::ostringstream negative;
  negative << Expr(ConcreteValueExpr(Value(ValueData(std::move(n)), units2::core::Expr())));
  os << "\nprinted:  " << negative.str() << '\n';
  show(os, negative.str());
}
