// d2 tokens: a value literal to its value tokens and the concrete-value text
// that carries them through expressions, and such a text back to its value.
#include "d2.hpp"

#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/resolve.hpp>
#include <data2/core/tokens.hpp>

#include <memory>
#include <sstream>
#include <string>

namespace d2 {

namespace {

namespace core = data2::core;

struct Options {
  Common common;
  std::vector<std::string> values;
};

// Whether a reference names the class path of printed concrete values.
bool names_concrete_value(core::Expr const& e) {
  auto const* v = core::get_if<core::VarExpr>(&e);
  if (v == nullptr) return false;
  auto const& path = core::ConcreteValueExpr::ctor();
  if (v->entries().size() != path.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (!(v->entries()[i].id() == path[i])) return false;
  return true;
}

void back(Session& s, Json j, core::Value const& v) {
  std::ostringstream type;
  type << core::type(v);
  if (s.json()) {
    j["value"] = value_text(v);
    j["type"] = type.str();
    return s.emit(j);
  }
  s.out() << "value: " << value_text(v) << "\ntype:  " << type.str() << '\n';
}

// Whether the concrete-value text reads back as the value: a negative element
// prints as a minus sign before its number, which no token is.
bool reads_back(std::string const& text, core::Value const& v) {
  core::Expr const back =
      core::resolve_concrete_values(core::parse_expr(text), core::ValueTokensToValue());
  auto const* c = core::get_if<core::ConcreteValueExpr>(&back);
  return c != nullptr && c->value() == v;
}

void forth(Session& s, Json j, core::Value const& v) {
  std::vector<core::ValueToken> const tokens = core::value_to_value_tokens(v);
  std::string const text = core::to_string(core::ConcreteValueExpr(v));
  bool const back = reads_back(text, v);
  if (s.json()) {
    Json& list = j["tokens"] = Json::array();
    for (core::ValueToken const& t : tokens)
      list.push_back({{"kind", t.is_string() ? "string" : "numeric"}, {"text", t.text()}});
    j["text"] = text;
    j["reads_back"] = back;
    return s.emit(j);
  }
  std::ostream& out = s.out();
  out << "tokens:";
  for (std::size_t i = 0; i < tokens.size(); ++i) out << (i == 0 ? " " : ", ") << tokens[i];
  out << "\ntext:   " << text << '\n';
  if (!back) out << "note:   the text does not read back as the value (a negative element)\n";
}

void show(Session& s, Where const& where, std::string const& text) {
  Json j = Session::place(where);
  j["input"] = text;
  try {
    // A printed concrete value goes back to its value; anything else must be
    // a value literal, which goes to its tokens.
    core::Expr parsed;
    bool parses = true;
    try {
      parsed = core::parse_expr(text);
    } catch (dorn::MessageException const&) {
      parses = false;  // perhaps "5 km/h", which read_value takes
    }
    if (parses && names_concrete_value(parsed)) {
      core::Expr const resolved = core::resolve_concrete_values(parsed, core::ValueTokensToValue());
      auto const* c = core::get_if<core::ConcreteValueExpr>(&resolved);
      if (c == nullptr)
        return s.error(where,
                       "the arguments of '" + text +
                           "' do not describe a value: it takes number and string literals "
                           "(no signs) in the token layout: type name, number of dimensions, "
                           "extents, elements, unit",
                       j);
      return back(s, j, c->value());
    }
    forth(s, j, read_value(text));
  } catch (std::exception const& e) {
    s.error_in(where, text, e, j);
  }
}

int run(CLI::App const& sub, Options const& o) {
  if (o.values.empty() && usage_instead_of_terminal(sub)) return kUsage;
  Session s(o.common.json);
  each_item(s, o.values,
            [&](Where const& where, std::string const& text) { show(s, where, text); });
  return s.finish();
}

}  // namespace

Subcommand add_tokens(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "tokens",
      "Turn a value literal into its value tokens and concrete-value text, and such a "
      "text (quorlex.ConcreteValue(...)) back into the value");
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "values", o->values,
             "Value literals or concrete-value texts (none: one per line of standard input)");
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
