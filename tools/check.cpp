// d2 check: every line's syntax, and the unit texts of its unit bindings
// resolved against the unit table, reported as file:line:column: error.
#include "d2.hpp"

#include <data2/core/parser.hpp>

#include <dorn/message.hpp>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace d2 {

namespace {

namespace core = data2::core;

struct Options {
  Common common;
  std::vector<std::string> files;
};

// One error of a line, with a caret under its column when the column is known.
struct Problem {
  unsigned long column;
  std::string message;
  bool caret;
};

// The problem a syntax error makes of its line: at the place the parser's
// diagnosis names, with a caret; another library's check that refused the
// line stands at column 1.
Problem report_syntax_error(std::string const& line, dorn::MessageException const& e) {
  TextError const t = text_error(line, e);
  if (t.column == 0) return {1, t.message, false};
  return {t.column, t.message, true};
}

// The unit texts of an expression's unit bindings, in the order they are
// written, each resolved once per run: texts are interned, so equal texts
// share one address.
class UnitCheck {
 public:
  template <class F>
  void run(core::Expr const& e, F&& f) {
    stack_.clear();
    stack_.emplace_back(&e, false);
    while (!stack_.empty()) {
      auto const [x, bound] = stack_.back();
      stack_.pop_back();
      if (bound) {
        units2::core::ExprString const& unit = core::get<core::UnitBindExpr>(*x).unitStr();
        f(unit, verdict(unit));
        continue;
      }
      push_children(*x);
    }
  }

 private:
  std::string const& verdict(units2::core::ExprString const& unit) {
    auto [at, fresh] = known_.try_emplace(unit.data());
    if (fresh) {
      try {
        resolve_unit(unit.str());
      } catch (std::exception const& e) {
        at->second = describe(e);
      }
    }
    return at->second;
  }

  // Children are listed in text order (a binding's unit after its expression)
  // and go on the stack the other way round, so that they come off in order.
  void push_children(core::Expr const& x) {
    std::size_t const mark = stack_.size();
    auto push = [&](core::Expr const& child) { stack_.emplace_back(&child, false); };
    core::visit(
        [&](auto const& node) {
          using T = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<T, core::OpExpr>) {
            for (core::Expr const& o : node.operands()) push(o);
          } else if constexpr (std::is_same_v<T, core::VarExpr>) {
            for (core::VarEntry const& entry : node.entries())
              if (entry.arguments())
                for (core::Argument const& a : *entry.arguments())
                  if (auto const* arg = core::get_if<core::Expr>(&a)) push(*arg);
          } else if constexpr (std::is_same_v<T, core::MatrixExpr>) {
            for (core::Row const& row : node.rows())
              for (core::Expr const& element : row.exprs()) push(element);
          } else if constexpr (std::is_same_v<T, core::UnitBindExpr>) {
            push(node.expr());
            stack_.emplace_back(&x, true);
          }
        },
        x);
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(mark), stack_.end());
  }

  std::vector<std::pair<core::Expr const*, bool>> stack_;
  std::unordered_map<char const*, std::string> known_;  // "" for a unit that resolves
};

// Where a unit text stands in the line, from `from` on: after an opening
// quote and blanks, as the parser reads it; npos when it is not found there.
std::size_t find_unit(std::string const& line, std::string_view unit, std::size_t from) {
  for (std::size_t at = line.find(unit, from); at != std::string::npos;
       at = line.find(unit, at + 1)) {
    std::size_t const quote = line.find_last_not_of(" \t\n\v\f\r", at == 0 ? 0 : at - 1);
    if (at != 0 && quote != std::string::npos && line[quote] == '\'') return at;
  }
  return std::string::npos;
}

// "file:line:column: error: message", then the line and a caret under the
// column when it is known.
std::string diagnostic(Where const& where, std::string const& line, Problem const& p) {
  std::string text(where.file);
  text += ':' + std::to_string(where.line) + ':' + std::to_string(p.column) +
          ": error: " + p.message + '\n';
  if (!p.caret) return text;
  return text + caret_lines(line, 1, p.column);
}

int run(CLI::App const& sub, Options const& o) {
  if (o.files.empty() && usage_instead_of_terminal(sub)) return kUsage;
  Session s(o.common.json);
  UnitCheck units;
  std::vector<Problem> problems;
  each_line(s, o.files, [&](Where const& where, std::string const& line) {
    if (blank(line)) return;
    problems.clear();
    try {
      core::Expr const e = core::parse_expr(line);
      std::size_t from = 0;
      units.run(e, [&](units2::core::ExprString const& unit, std::string const& message) {
        // Each unit text stands in the line after the one before it.
        std::size_t const at = find_unit(line, unit.view(), from);
        if (at != std::string::npos) from = at + unit.size();
        if (message.empty()) return;
        bool const found = at != std::string::npos;
        problems.push_back({found ? at + 1 : 1, message, found});
      });
    } catch (dorn::MessageException const& e) {
      problems.push_back(report_syntax_error(line, e));
    }
    if (!problems.empty()) s.fail();
    if (s.json()) {
      Json j = Session::place(where);
      j["ok"] = problems.empty();
      if (!problems.empty()) {
        Json& list = j["errors"] = Json::array();
        for (Problem const& p : problems)
          list.push_back({{"column", p.column}, {"message", p.message}});
      }
      s.emit(j);
      return;
    }
    for (Problem const& p : problems) s.note(diagnostic(where, line, p));
  });
  return s.finish();
}

}  // namespace

Subcommand add_check(CLI::App& d2) {
  CLI::App* sub = d2.add_subcommand(
      "check",
      "Check each line's syntax and unit texts (unknown units, invalid compounds, "
      "affine units in compounds); exit 1 on any error");
  auto o = std::make_shared<Options>();
  add_common(*sub, o->common);
  add_inputs(*sub, "files", o->files,
             "Files of one expression per line (- or none: standard input)");
  return {sub, [sub, o] { return run(*sub, *o); }};
}

}  // namespace d2
