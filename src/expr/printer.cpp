// The expression printer: operator applications from the operator table's
// templates with the fewest parentheses that keep the tree's shape, and the
// fixed forms of the other nodes.
#include <data2/core/op.hpp>
#include <data2/core/printer.hpp>

#include <array>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "expr/print_concrete.hpp"

namespace data2::core {
namespace {

// One operator's template split once into literal runs and operand slots, so
// that printing writes whole runs instead of testing every character.
struct Piece {
  int slot;          // operand number, or -1 for a literal run
  std::string text;  // the run
};
struct Template {
  std::vector<Piece> pieces;
  unsigned long precedence;
  bool postfix;  // operand first, nothing written after it but literal text
};

std::array<Template, op::count> build_templates() {
  std::array<Template, op::count> t;
  for (std::int32_t i = 0; i < op::count; ++i) {
    auto const id = static_cast<op::Id>(i);
    std::string const& f = op::format(id);
    Template& tp = t[static_cast<std::size_t>(i)];
    tp.precedence = op::precedence(id);
    std::string run;
    for (std::size_t k = 0; k < f.size(); ++k) {
      // A slot is '%' followed by a digit; a '%' at the very end is literal.
      if (f[k] == '%' && k + 1 < f.size() && f[k + 1] >= '0' && f[k + 1] <= '9') {
        if (!run.empty()) tp.pieces.push_back({-1, std::move(run)});
        run.clear();
        tp.pieces.push_back({f[k + 1] - '0', {}});
        ++k;
      } else {
        run += f[k];
      }
    }
    if (!run.empty()) tp.pieces.push_back({-1, std::move(run)});
    tp.postfix = op::arity(id) == 1 && !tp.pieces.empty() && tp.pieces.front().slot == 0;
  }
  return t;
}

std::array<Template, op::count> const& templates() {
  static std::array<Template, op::count> const t = build_templates();
  return t;
}

// The characters that, right after a number ending in a digit and ".", the
// reader's dotted-operator spacing would take as the start of a dotted
// operator ("5.^x" reads as 5 .^ x).
bool splits_trailing_dot(char c) noexcept {
  return c == '\'' || c == '*' || c == '/' || c == '\\' || c == '^';
}
bool ends_in_digit_dot(dorn::NumberString const& n) noexcept {
  std::size_t const k = n.size();
  return k >= 2 && n.data()[k - 1] == '.' && n.data()[k - 2] >= '0' && n.data()[k - 2] <= '9';
}

void write(std::ostream& os, char const* s, std::size_t n) {
  os.write(s, static_cast<std::streamsize>(n));
}
void write(std::ostream& os, std::string const& s) { write(os, s.data(), s.size()); }

constexpr int kNoParent = -1;

// Printing context below the public entry points: `follow` is the character
// written right after this subtree ('\0' when unknown), `parent` the operator
// whose operand this is (kNoParent when unknown).
void put(std::ostream& os, unsigned long prec, unsigned long pos, char follow, int parent,
         Expr const& e);

void put_op(std::ostream& os, unsigned long prec, unsigned long pos, char follow, int parent,
            OpExpr const& o) {
  auto const& all = templates();
  Template const& tp = all[static_cast<std::size_t>(o.id())];
  unsigned long const p = tp.precedence;
  bool paren = (prec == p && (pos != 0 || o.id() == op::COLON2)) || prec < p;
  if (parent != kNoParent && !paren) {
    auto const pid = static_cast<op::Id>(parent);
    // Under a postfix operator any other operator of its level needs brackets:
    // a^b' would transpose b, so the transpose of a^b is (a^b)'.
    if (all[static_cast<std::size_t>(parent)].postfix && !tp.postfix) paren = true;
    // A three-part range first in another one: a:b:c:d:e reads as
    // ((a:b:c):d):e, so it is written (a:b:c):d:e.
    if (pos == 0 && prec == p && op::arity(pid) == 3 && op::arity(o.id()) == 3) paren = true;
  }
  if (paren) {
    os.put('(');
    follow = ')';
  }
  auto const& operands = o.operands();
  std::size_t const n = tp.pieces.size();
  for (std::size_t k = 0; k < n; ++k) {
    Piece const& pc = tp.pieces[k];
    if (pc.slot < 0) {
      write(os, pc.text);
      continue;
    }
    auto const slot = static_cast<std::size_t>(pc.slot);
    if (slot >= operands.size()) throw std::logic_error("missing operand");
    char const next = k + 1 < n ? tp.pieces[k + 1].text.front() : follow;
    put(os, p, slot, next, static_cast<int>(o.id()), operands[slot]);
  }
  if (paren) os.put(')');
}

void put_number(std::ostream& os, char follow, dorn::NumberString const& n) {
  // "5." right before "^" or "'" would lose its dot to the operator.
  bool const paren = splits_trailing_dot(follow) && ends_in_digit_dot(n);
  if (paren) os.put('(');
  write(os, n.data(), n.size());
  if (paren) os.put(')');
}

void put_quoted(std::ostream& os, std::string const& s) {
  os.put('\'');
  std::size_t from = 0;
  for (std::size_t q; (q = s.find('\'', from)) != std::string::npos; from = q + 1) {
    write(os, s.data() + from, q + 1 - from);
    os.put('\'');
  }
  write(os, s.data() + from, s.size() - from);
  os.put('\'');
}

void put_string(std::ostream& os, char follow, StringExpr const& s) {
  // A transpose right after a string literal would read as a doubled quote.
  bool const paren = follow == '\'';
  if (paren) os.put('(');
  put_quoted(os, s.text().string());
  if (paren) os.put(')');
}

void put(std::ostream& os, unsigned long prec, unsigned long pos, char follow, int parent,
         Expr const& e) {
  switch (e.id()) {
    case Expr::Alternatives::index_of<dorn::NumberString>:
      return put_number(os, follow, *get_if<dorn::NumberString>(&e));
    case Expr::Alternatives::index_of<StringExpr>:
      return put_string(os, follow, *get_if<StringExpr>(&e));
    case Expr::Alternatives::index_of<OpExpr>:
      return put_op(os, prec, pos, follow, parent, *get_if<OpExpr>(&e));
    default:
      visit(
          [&os](auto const& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (!std::is_same_v<T, dorn::NumberString> &&
                          !std::is_same_v<T, StringExpr> && !std::is_same_v<T, OpExpr>)
              os << v;
          },
          e);
  }
}

void put_outer(std::ostream& os, Expr const& e) { put(os, ~0UL, 0, '\0', kNoParent, e); }

}  // namespace

void out(std::ostream& os, unsigned long precedence, unsigned long position, Expr const& e) {
  put(os, precedence, position, '\0', kNoParent, e);
}

void out(std::ostream& os, unsigned long precedence, unsigned long position, OpExpr const& e) {
  put_op(os, precedence, position, '\0', kNoParent, e);
}

std::ostream& operator<<(std::ostream& os, Expr const& e) {
  put_outer(os, e);
  return os;
}

std::string to_string(Expr const& e) {
  std::ostringstream os;
  put_outer(os, e);
  return std::move(os).str();
}

std::ostream& operator<<(std::ostream& os, Argument const& a) {
  if (auto const* e = get_if<Expr>(&a)) {
    put_outer(os, *e);
    return os;
  }
  return os << get<Colon>(a);
}

std::ostream& operator<<(std::ostream& os, Colon const&) { return os.put(':'); }

std::ostream& operator<<(std::ostream& os, EndExpr const&) {
  write(os, "end", 3);
  return os;
}

std::ostream& operator<<(std::ostream& os, SingleQuotedString const& s) {
  put_quoted(os, s.string());
  return os;
}

std::ostream& operator<<(std::ostream& os, VarEntry const& v) {
  write(os, v.id().data(), v.id().size());
  if (auto const& args = v.arguments()) {
    os.put('(');
    bool first = true;
    for (Argument const& a : *args) {
      if (!first) write(os, ", ", 2);
      first = false;
      os << a;
    }
    os.put(')');
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, VarExpr const& v) {
  bool first = true;
  for (VarEntry const& e : v.entries()) {
    if (!first) os.put('.');
    first = false;
    os << e;
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, Row const& r) {
  bool first = true;
  for (Expr const& e : r.exprs()) {
    if (!first) write(os, ", ", 2);
    first = false;
    put_outer(os, e);
  }
  return os;
}

std::ostream& operator<<(std::ostream& os, MatrixExpr const& m) {
  os.put('[');
  bool first = true;
  for (Row const& r : m.rows()) {
    if (!first) write(os, "; ", 2);
    first = false;
    os << r;
  }
  return os.put(']');
}

std::ostream& operator<<(std::ostream& os, UnitBindExpr const& u) {
  os.put('{');
  put_outer(os, u.expr());
  write(os, ", '", 3);
  write(os, u.unitStr().data(), u.unitStr().size());
  write(os, "'}", 2);
  return os;
}

std::ostream& operator<<(std::ostream& os, ConcreteValueExpr const& c) {
  bool first = true;
  for (dorn::ZelId const& id : ConcreteValueExpr::ctor()) {
    if (!first) os.put('.');
    first = false;
    write(os, id.data(), id.size());
  }
  os.put('(');
  detail::write_value_tokens(os, c.value());
  return os.put(')');
}

}  // namespace data2::core
