// Expression trees for the resolution tests, built as the parser builds them.
#pragma once

#include <data2/core/expr.hpp>
#include <data2/core/tokens.hpp>

#include <string>
#include <vector>

namespace data2::core::testing {

inline dorn::ZelId id(std::string const& s) {
  return dorn::detail::ZelIdCheck()(s.data(), s.size());
}
inline Expr number(std::string const& s) {
  return Expr(dorn::detail::NumberStringCheck()(s.data(), s.size()));
}
inline Expr string(std::string const& s) { return Expr(StringExpr(SingleQuotedString(s))); }
inline Expr var(std::string const& name) { return VarExpr(VarEntry(id(name), boost::none)); }
inline VarEntry entry(std::string const& name) { return VarEntry(id(name), boost::none); }
inline VarEntry call(std::string const& name, std::vector<Argument> const& args) {
  Arguments a;
  for (auto const& x : args) a.push_back(x);
  return VarEntry(id(name), a);
}
inline Expr ref(std::vector<VarEntry> const& entries) {
  Expressions<VarEntry> e;
  for (auto const& x : entries) e.push_back(x);
  return VarExpr(Expressions1<VarEntry>(e));
}

// The argument the parser reads for a rendered token: a string literal, a
// number literal, or a unary minus before a number literal.
inline Argument parsed_token(ValueToken const& t) {
  if (t.is_string()) return string(t.text());
  if (!t.text().empty() && t.text()[0] == '-')
    return Expr(OpExpr(op::UMINUS, number(t.text().substr(1))));
  return number(t.text());
}

// The reference that the printed text of a concrete value parses into.
inline Expr printed_reference(Value const& v) {
  std::vector<Argument> args;
  for (auto const& t : value_to_value_tokens(v)) args.push_back(parsed_token(t));
  return ref({entry("quorlex"), call("ConcreteValue", args)});
}

}  // namespace data2::core::testing
