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
#include <string_view>
#include <vector>

#include "expr/print_concrete.hpp"
#include "core/walk.hpp"
#include "expr/spacing.hpp"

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
    tp.postfix = op::fixity(id) == op::Fixity::POSTFIX;
  }
  return t;
}

std::array<Template, op::count> const& templates() {
  static std::array<Template, op::count> const t = build_templates();
  return t;
}

bool has_sign(dorn::NumberString const& n) noexcept {
  return n.size() != 0 && (n.data()[0] == '-' || n.data()[0] == '+');
}
bool ends_in_digit_dot(dorn::NumberString const& n) noexcept {
  std::size_t const k = n.size();
  return k >= 2 && n.data()[k - 1] == '.' && n.data()[k - 2] >= '0' && n.data()[k - 2] <= '9';
}

// Where the characters go. Printing a tree makes many small writes, and each
// stream insertion pays for its sentry: so the entry points collect the text
// in a buffer and hand it to the stream in a few large writes, in the same
// order (also when a visit throws half-way: what was written is flushed).
class StreamOut {
 public:
  explicit StreamOut(std::ostream& os) noexcept : os_(os) {}
  StreamOut(StreamOut const&) = delete;
  StreamOut& operator=(StreamOut const&) = delete;

  void put(char c) {
    if (n_ == kSize) flush();
    buf_[n_++] = c;
  }
  void write(char const* p, std::size_t n) {
    if (n > kSize - n_) {
      flush();
      if (n >= kSize) {
        os_.write(p, static_cast<std::streamsize>(n));
        return;
      }
    }
    std::memcpy(buf_ + n_, p, n);
    n_ += n;
  }
  void value_tokens(Value const& v) {
    flush();
    detail::write_value_tokens(os_, v);
  }
  void flush() {
    if (n_ != 0) os_.write(buf_, static_cast<std::streamsize>(n_));
    n_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 256;
  std::ostream& os_;
  std::size_t n_ = 0;
  char buf_[kSize];
};

class StringOut {
 public:
  explicit StringOut(std::string& s) noexcept : s_(s) {}
  void put(char c) { s_.push_back(c); }
  void write(char const* p, std::size_t n) { s_.append(p, n); }
  void value_tokens(Value const& v) {
    std::ostringstream os;
    detail::write_value_tokens(os, v);
    s_ += std::move(os).str();
  }
  void flush() noexcept {}

 private:
  std::string& s_;
};

template <class Out>
void write(Out& os, std::string const& s) {
  os.write(s.data(), s.size());
}

template <class Out>
void put_quoted(Out& os, std::string const& s) {
  os.put('\'');
  std::size_t from = 0;
  for (std::size_t q; (q = s.find('\'', from)) != std::string::npos; from = q + 1) {
    os.write(s.data() + from, q + 1 - from);
    os.put('\'');
  }
  os.write(s.data() + from, s.size() - from);
  os.put('\'');
}

constexpr int kNoParent = -1;

// A chain of postfix operators over a number literal that carries a sign.
bool signed_number_under_postfix(OpExpr const& o) {
  Expr const* e = &o.operands()[0];
  while (auto const* inner = get_if<OpExpr>(e)) {
    if (!templates()[static_cast<std::size_t>(inner->id())].postfix) return false;
    e = &inner->operands()[0];
  }
  auto const* n = get_if<dorn::NumberString>(e);
  return n && has_sign(*n);
}

// What remains to be written, on an explicit stack so that a tree of any
// depth prints on a small thread stack. A list is one task that writes its
// next element (after a separator) and puts itself back for the rest, so
// that a wide tree needs no more stack than a narrow one.
enum class Part : std::uint8_t { Node, Text, Entries, Arguments, Rows, Exprs };

struct Task {
  Part part;
  char follow;     // Node: the character written right after the subtree ('\0' when unknown)
  int parent;      // Node: the operator whose operand this is, or kNoParent
  void const* p;   // the node, the text or the list
  std::size_t n;   // Text: the length; lists: the next element
  unsigned long prec, pos;  // Node: the context's binding level and operand slot
};

Task node(Expr const& e, unsigned long prec, unsigned long pos, char follow, int parent) {
  return {Part::Node, follow, parent, &e, 0, prec, pos};
}
// An expression at the outermost level of an argument, element or binding.
Task outer(Expr const& e) { return node(e, ~0UL, 0, '\0', kNoParent); }
Task text(char const* p, std::size_t n) { return {Part::Text, '\0', kNoParent, p, n, 0, 0}; }
Task text(std::string_view s) { return text(s.data(), s.size()); }
Task list(Part part, void const* p) { return {part, '\0', kNoParent, p, 0, 0, 0}; }

template <class Out>
class Printer {
 public:
  explicit Printer(Out& os) noexcept : os_(os) {}

  void run(Task t) {
    tasks_.push(t);
    while (!tasks_.empty()) step(tasks_.pop());
  }

 private:
  void push(Task t) { tasks_.push(t); }

  void step(Task t) {
    switch (t.part) {
      case Part::Node:
        return expr(*static_cast<Expr const*>(t.p), t.prec, t.pos, t.follow, t.parent);
      case Part::Text:
        return os_.write(static_cast<char const*>(t.p), t.n);
      case Part::Entries:
        return each<Expressions1<VarEntry>>(t, ".", [&](VarEntry const& v) { entry(v); });
      case Part::Arguments:
        return each<Arguments>(t, ", ", [&](Argument const& a) { argument(a); });
      case Part::Rows:
        return each<Expressions<Row>>(t, "; ", [&](Row const& r) { push(list(Part::Exprs, &r.exprs())); });
      case Part::Exprs:
        return each<Expressions<Expr>>(t, ", ", [&](Expr const& e) { push(outer(e)); });
    }
  }

  // Element t.n of the list: its separator, then the element, with the rest
  // of the list scheduled after it.
  template <class List, class F>
  void each(Task t, std::string_view sep, F&& element) {
    List const& l = *static_cast<List const*>(t.p);
    if (t.n >= l.size()) return;
    if (t.n != 0) os_.write(sep.data(), sep.size());
    if (t.n + 1 < l.size()) push({t.part, '\0', kNoParent, t.p, t.n + 1, 0, 0});
    element(l[t.n]);
  }

  void argument(Argument const& a) {
    visit(
        [&](auto const& x) {
          if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Expr>)
            push(outer(x));
          else
            os_.put(':');
        },
        a);
  }

  void entry(VarEntry const& v) {
    os_.write(v.id().data(), v.id().size());
    if (auto const& args = v.arguments()) {
      os_.put('(');
      push(text(")"));
      push(list(Part::Arguments, &*args));
    }
  }

  void expr(Expr const& e, unsigned long prec, unsigned long pos, char follow, int parent) {
    visit(
        [&](auto const& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, dorn::NumberString>) {
            number(follow, v);
          } else if constexpr (std::is_same_v<T, StringExpr>) {
            string(follow, v);
          } else if constexpr (std::is_same_v<T, EndExpr>) {
            os_.write("end", 3);
          } else if constexpr (std::is_same_v<T, OpExpr>) {
            op(prec, pos, follow, parent, v);
          } else if constexpr (std::is_same_v<T, VarExpr>) {
            push(list(Part::Entries, &v.entries()));
          } else if constexpr (std::is_same_v<T, MatrixExpr>) {
            os_.put('[');
            push(text("]"));
            push(list(Part::Rows, &v.rows()));
          } else if constexpr (std::is_same_v<T, UnitBindExpr>) {
            os_.put('{');
            push(text("'}"));
            push(text(v.unitStr().data(), v.unitStr().size()));
            push(text(", '"));
            push(outer(v.expr()));
          } else if constexpr (std::is_same_v<T, ConcreteValueExpr>) {
            concrete(v);
          } else {
            static_assert(sizeof(T) == 0, "every alternative of Expr has a text form");
          }
        },
        e);
  }

  void op(unsigned long prec, unsigned long pos, char follow, int parent, OpExpr const& o) {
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
    // The exponent of "^" is read as a postfix chain, so a transposed signed
    // number there needs no brackets; inside them its sign would turn into a
    // prefix operator: a^-3' is written as it reads.
    if (paren && pos == 1 && tp.postfix && (parent == op::POWER || parent == op::DOTPOWER) &&
        signed_number_under_postfix(o))
      paren = false;
    if (paren) {
      os_.put('(');
      follow = ')';
      push(text(")"));
    }
    auto const& operands = o.operands();
    std::size_t const n = tp.pieces.size();
    for (std::size_t k = n; k-- > 0;) {
      Piece const& pc = tp.pieces[k];
      if (pc.slot < 0) {
        push(text(pc.text));
        continue;
      }
      auto const slot = static_cast<std::size_t>(pc.slot);
      if (slot >= operands.size()) throw std::logic_error("missing operand");
      char const next = k + 1 < n ? tp.pieces[k + 1].text.front() : follow;
      push(node(operands[slot], p, slot, next, static_cast<int>(o.id())));
    }
  }

  void number(char follow, dorn::NumberString const& n) {
    // "5." right before "^" or "'" would lose its dot to the operator. Brackets
    // keep it, except around a signed exponent, which they would turn into a
    // prefix operator: that one gets a blank after it instead.
    bool const split = detail::follows_operator_dot(follow) && ends_in_digit_dot(n);
    bool const sign = has_sign(n);
    if (split && !sign) os_.put('(');
    os_.write(n.data(), n.size());
    if (split) os_.put(sign ? ' ' : ')');
  }

  void string(char follow, StringExpr const& s) {
    // A transpose right after a string literal would read as a doubled quote.
    bool const paren = follow == '\'';
    if (paren) os_.put('(');
    put_quoted(os_, s.text().string());
    if (paren) os_.put(')');
  }

  void concrete(ConcreteValueExpr const& c) {
    bool first = true;
    for (dorn::ZelId const& id : ConcreteValueExpr::ctor()) {
      if (!first) os_.put('.');
      first = false;
      os_.write(id.data(), id.size());
    }
    os_.put('(');
    os_.value_tokens(c.value());
    os_.put(')');
  }

  Out& os_;
  detail::TaskStack<Task, 64> tasks_;
};

template <class Out>
void put(Out& os, Task t) {
  Printer<Out>(os).run(t);
}

template <class Out>
void put_outer(Out& os, Expr const& e) {
  put(os, outer(e));
}

template <class Out>
void put_argument(Out& os, Argument const& a) {
  visit(
      [&](auto const& x) {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Expr>)
          put_outer(os, x);
        else
          os.put(':');
      },
      a);
}

// Runs f on a buffer over os and hands the buffered text on, also when f throws.
template <class F>
std::ostream& buffered(std::ostream& os, F&& f) {
  StreamOut out(os);
  try {
    f(out);
  } catch (...) {
    out.flush();
    throw;
  }
  out.flush();
  return os;
}

}  // namespace

void out(std::ostream& os, unsigned long precedence, unsigned long position, Expr const& e) {
  buffered(os, [&](StreamOut& o) { put(o, node(e, precedence, position, '\0', kNoParent)); });
}

void out(std::ostream& os, unsigned long precedence, unsigned long position, OpExpr const& e) {
  Expr const whole(e);
  out(os, precedence, position, whole);
}

std::ostream& operator<<(std::ostream& os, Expr const& e) {
  return buffered(os, [&](StreamOut& o) { put_outer(o, e); });
}

std::string to_string(Expr const& e) {
  std::string s;
  StringOut o(s);
  put_outer(o, e);
  return s;
}

std::ostream& operator<<(std::ostream& os, Argument const& a) {
  return buffered(os, [&](StreamOut& o) { put_argument(o, a); });
}

std::ostream& operator<<(std::ostream& os, Colon const&) { return os.put(':'); }

std::ostream& operator<<(std::ostream& os, EndExpr const&) { return os.write("end", 3); }

std::ostream& operator<<(std::ostream& os, SingleQuotedString const& s) {
  return buffered(os, [&](StreamOut& o) { put_quoted(o, s.string()); });
}

std::ostream& operator<<(std::ostream& os, VarEntry const& v) {
  Expr const whole = VarExpr(v);
  return os << whole;
}

std::ostream& operator<<(std::ostream& os, VarExpr const& v) {
  return os << Expr(v);
}

std::ostream& operator<<(std::ostream& os, Row const& r) {
  return buffered(os, [&](StreamOut& o) { put(o, list(Part::Exprs, &r.exprs())); });
}

std::ostream& operator<<(std::ostream& os, MatrixExpr const& m) {
  return os << Expr(m);
}

std::ostream& operator<<(std::ostream& os, UnitBindExpr const& u) {
  return os << Expr(u);
}

std::ostream& operator<<(std::ostream& os, ConcreteValueExpr const& c) {
  return os << Expr(c);
}

// Without these two, a stream of an OpExpr or StringExpr would have to choose
// between the Expr and the Argument conversions.
std::ostream& operator<<(std::ostream& os, OpExpr const& e) { return os << Expr(e); }

std::ostream& operator<<(std::ostream& os, StringExpr const& s) { return os << Expr(s); }

}  // namespace data2::core
