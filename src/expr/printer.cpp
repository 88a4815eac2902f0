// The expression printer: operator applications from the operator table's
// templates with the fewest parentheses that keep the tree's shape, and the
// fixed forms of the other nodes.
#include <data2/core/op.hpp>
#include <data2/core/printer.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/never_destroyed.hpp"
#include "core/walk.hpp"
#include "expr/nodes.hpp"
#include "expr/print_concrete.hpp"
#include "expr/spacing.hpp"

namespace data2::core {
namespace {

// One operator's template split once into literal runs and operand slots, so
// that printing writes whole runs instead of testing every character.
struct Piece {
  int slot;          // operand number, or -1 for a literal run
  std::string text;  // the run
  char next;         // a slot: the first character of the piece after it ('\0' for none or a slot)
};
struct Template {
  std::vector<Piece> pieces;
  unsigned long precedence;
  unsigned long arity;
  std::size_t slots;  // one more than the highest operand number, 0 for none
  bool postfix;       // operand first, nothing written after it but literal text
};

std::array<Template, op::count> build_templates() {
  std::array<Template, op::count> t;
  for (std::int32_t i = 0; i < op::count; ++i) {
    auto const id = static_cast<op::Id>(i);
    std::string const& f = op::format(id);
    Template& tp = t[static_cast<std::size_t>(i)];
    tp.precedence = op::precedence(id);
    tp.arity = op::arity(id);
    std::string run;
    for (std::size_t k = 0; k < f.size(); ++k) {
      // A slot is '%' followed by a digit; a '%' at the very end is literal.
      if (f[k] == '%' && k + 1 < f.size() && f[k + 1] >= '0' && f[k + 1] <= '9') {
        if (!run.empty()) tp.pieces.push_back({-1, std::move(run), '\0'});
        run.clear();
        tp.pieces.push_back({f[k + 1] - '0', {}, '\0'});
        ++k;
      } else {
        run += f[k];
      }
    }
    if (!run.empty()) tp.pieces.push_back({-1, std::move(run), '\0'});
    tp.slots = 0;
    for (std::size_t k = 0; k < tp.pieces.size(); ++k) {
      Piece& pc = tp.pieces[k];
      if (pc.slot < 0) continue;
      tp.slots = std::max(tp.slots, static_cast<std::size_t>(pc.slot) + 1);
      pc.next = k + 1 < tp.pieces.size() && tp.pieces[k + 1].slot < 0
                    ? tp.pieces[k + 1].text.front()
                    : '\0';
    }
    tp.postfix = op::fixity(id) == op::Fixity::POSTFIX;
  }
  return t;
}

std::array<Template, op::count> const& templates() {
  static detail::NeverDestroyed const t{build_templates()};
  return *t;
}

bool has_sign(dorn::NumberString const& n) noexcept {
  return n.size() != 0 && (n.data()[0] == '-' || n.data()[0] == '+');
}
bool ends_in_digit_dot(dorn::NumberString const& n) noexcept {
  std::size_t const k = n.size();
  return k >= 2 && n.data()[k - 1] == '.' && n.data()[k - 2] >= '0' && n.data()[k - 2] <= '9';
}

// Where the characters go. Printing a tree makes many small writes, and each
// stream insertion pays for its sentry, each string append for its growth: so
// the text is collected in a buffer and handed on in a few large writes, in
// the same order (also when a visit throws half-way: what was written is
// flushed).
template <class Target>
class Buffered {
 public:
  explicit Buffered(Target& t) noexcept : t_(t) {}
  Buffered(Buffered const&) = delete;
  Buffered& operator=(Buffered const&) = delete;

  // Inline, as they run for every piece of text; the rare full buffer out of line.
  [[gnu::always_inline]] void put(char c) {
    if (n_ == kSize) flush();
    buf_[n_++] = c;
  }
  [[gnu::always_inline]] void write(char const* p, std::size_t n) {
    if (n > kSize - n_) return write_over(p, n);
    copy(buf_ + n_, p, n);
    n_ += n;
  }
  void value_tokens(Value const& v) {
    flush();
    if constexpr (std::is_same_v<Target, std::string>) {
      std::ostringstream os;
      detail::write_value_tokens(os, v);
      t_ += std::move(os).str();
    } else {
      detail::write_value_tokens(t_, v);
    }
  }
  void flush() {
    if (n_ != 0) emit(buf_, n_);
    n_ = 0;
  }

 private:
  // Most pieces are a few characters: those are copied by two fixed-size
  // moves that overlap, instead of a call.
  [[gnu::always_inline]] static void copy(char* d, char const* p, std::size_t n) noexcept {
    if (n >= 4 && n <= 8) {
      std::uint32_t x, y;
      std::memcpy(&x, p, 4);
      std::memcpy(&y, p + n - 4, 4);
      std::memcpy(d, &x, 4);
      std::memcpy(d + n - 4, &y, 4);
    } else if (n != 0 && n < 4) {
      char const a = p[0], b = p[n / 2], c = p[n - 1];
      d[0] = a;
      d[n / 2] = b;
      d[n - 1] = c;
    } else {
      std::memcpy(d, p, n);
    }
  }
  [[gnu::noinline]] void write_over(char const* p, std::size_t n) {
    flush();
    if (n >= kSize) {
      emit(p, n);
      return;
    }
    std::memcpy(buf_, p, n);
    n_ = n;
  }
  void emit(char const* p, std::size_t n) {
    if constexpr (std::is_same_v<Target, std::string>)
      t_.append(p, n);
    else
      t_.write(p, static_cast<std::streamsize>(n));
  }

  static constexpr std::size_t kSize = 256;
  Target& t_;
  std::size_t n_ = 0;
  char buf_[kSize];
};

using StreamOut = Buffered<std::ostream>;
using StringOut = Buffered<std::string>;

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

// Where a node is printed: the binding level and operand slot of its
// context, the character written right after it ('\0' when unknown) and the
// operator whose operand it is (kNoParent outside operators).
struct Context {
  Expr const* e;
  unsigned long prec, pos;
  char follow;
  int parent;
};

// An expression at the outermost level of an argument, element or binding.
Context outer(Expr const& e) noexcept { return {&e, ~0UL, 0, '\0', kNoParent}; }

// What remains to be written once the node being printed is done, on an
// explicit stack so that a tree of any depth prints on a small thread stack.
// An operator, a list or a binding is one frame that goes on from where it
// stopped (after its operand i, before its element i) and is put back for
// the rest only when it has to wait for a subtree: so a wide tree needs no
// more stack than a narrow one, and leaves are written where they stand.
enum class Rest : std::uint8_t { Pieces, Entries, Arguments, Rows, Exprs, Unit };

struct Frame {
  void const* p;  // the operator, the list or the binding
  std::size_t i;  // the next piece or element
  Rest rest;
  char follow;  // Pieces: the character after the whole operator
  bool paren;   // Pieces: a ')' closes it
};

template <class Out>
class Printer {
 public:
  explicit Printer(Out& os) noexcept : os_(os), all_(templates()) {}

  // Prints the node c names, then whatever it leaves to be written.
  void run(Context c) { drain(expr(c), c); }
  // The elements of a row, comma-separated.
  void run_exprs(Expressions<Expr> const& l) {
    Context c{};
    drain(exprs(l, 0, c), c);
  }

 private:
  // Each step either prints to its end (false), or leaves in c the next node
  // to print (true), its own rest pushed below.
  void drain(bool go, Context& c) {
    for (;;) {
      if (go) {
        go = expr(c);
      } else {
        if (frames_.empty()) return;
        go = resume(frames_.take(), c);
      }
    }
  }

  // f is the frame just taken off, read before anything is pushed over it.
  bool resume(Frame const& f, Context& c) {
    switch (f.rest) {
      case Rest::Pieces:
        return pieces(*static_cast<OpExpr const*>(f.p), f.i, f.follow, f.paren, c);
      case Rest::Entries:
        return entries(*static_cast<Expressions1<VarEntry> const*>(f.p), f.i, c);
      case Rest::Arguments:
        return arguments(*static_cast<Arguments const*>(f.p), f.i, c);
      case Rest::Rows:
        return rows(*static_cast<Expressions<Row> const*>(f.p), f.i, c);
      case Rest::Exprs:
        return exprs(*static_cast<Expressions<Expr> const*>(f.p), f.i, c);
      case Rest::Unit: {
        auto const& u = *static_cast<units2::core::ExprString const*>(f.p);
        os_.write(", '", 3);
        os_.write(u.data(), u.size());
        os_.write("'}", 2);
        return false;
      }
    }
    return false;
  }

  void push(void const* p, std::size_t i, Rest rest, char follow = '\0', bool paren = false) {
    frames_.push({p, i, rest, follow, paren});
  }

  // Writes e at once when it is a leaf (which only the next character
  // affects); false for every other node, and for an index outside the
  // list, which the visit in expr reports in its turn.
  [[gnu::always_inline]] bool leaf(Expr const& e, char follow) {
    using A = Expr::Alternatives;
    switch (e.id()) {
      case A::index_of<dorn::NumberString>:
        number(follow, *get_if<dorn::NumberString>(&e));
        return true;
      case A::index_of<StringExpr>:
        string(follow, *get_if<StringExpr>(&e));
        return true;
      case A::index_of<EndExpr>:
        os_.write("end", 3);
        return true;
      default:
        return false;
    }
  }

  // One dispatch for every node: the steps write leaves where they stand, so
  // one that comes here (the root, a binding's expression) is rare.
  bool expr(Context& c) {
    return visit(
        [&](auto const& v) -> bool {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, dorn::NumberString>) {
            number(c.follow, v);
            return false;
          } else if constexpr (std::is_same_v<T, StringExpr>) {
            string(c.follow, v);
            return false;
          } else if constexpr (std::is_same_v<T, EndExpr>) {
            os_.write("end", 3);
            return false;
          } else if constexpr (std::is_same_v<T, OpExpr>) {
            return op(c, v);
          } else if constexpr (std::is_same_v<T, VarExpr>) {
            return entries(v.entries(), 0, c);
          } else if constexpr (std::is_same_v<T, MatrixExpr>) {
            os_.put('[');
            return rows(v.rows(), 0, c);
          } else if constexpr (std::is_same_v<T, UnitBindExpr>) {
            os_.put('{');
            push(&v.unitStr(), 0, Rest::Unit);
            c = outer(v.expr());
            return true;
          } else if constexpr (std::is_same_v<T, ConcreteValueExpr>) {
            concrete(v);
            return false;
          } else {
            static_assert(sizeof(T) == 0, "every alternative of Expr has a text form");
          }
        },
        *c.e);
  }

  bool op(Context& c, OpExpr const& o) {
    Template const& tp = all_[static_cast<std::size_t>(o.id())];
    unsigned long const p = tp.precedence;
    unsigned long const prec = c.prec, pos = c.pos;
    int const parent = c.parent;
    char follow = c.follow;
    bool paren = (prec == p && (pos != 0 || o.id() == op::COLON2)) || prec < p;
    if (parent != kNoParent && !paren) {
      Template const& up = all_[static_cast<std::size_t>(parent)];
      // Under a postfix operator any other operator of its level needs brackets:
      // a^b' would transpose b, so the transpose of a^b is (a^b)'.
      if (up.postfix && !tp.postfix) paren = true;
      // A three-part range first in another one: a:b:c:d:e reads as
      // ((a:b:c):d):e, so it is written (a:b:c):d:e.
      if (pos == 0 && prec == p && up.arity == 3 && tp.arity == 3) paren = true;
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
    }
    // Every slot is checked before anything of the operator is written.
    if (tp.slots > o.operands().size()) throw std::logic_error("missing operand");
    return pieces(o, 0, follow, paren, c);
  }

  // The operator's pieces from k on: literal runs and leaf operands are
  // written at once, the first other operand is handed back in c.
  bool pieces(OpExpr const& o, std::size_t k, char follow, bool paren, Context& c) {
    Template const& tp = all_[static_cast<std::size_t>(o.id())];
    Piece const* const pcs = tp.pieces.data();
    std::size_t const n = tp.pieces.size();
    for (; k < n; ++k) {
      Piece const& pc = pcs[k];
      if (pc.slot < 0) {
        os_.write(pc.text.data(), pc.text.size());
        continue;
      }
      auto const slot = static_cast<std::size_t>(pc.slot);
      Expr const& x = o.operands()[slot];
      char const next = k + 1 < n ? pc.next : follow;
      if (leaf(x, next)) continue;
      if (k + 1 < n || paren) push(&o, k + 1, Rest::Pieces, follow, paren);
      c = {&x, tp.precedence, slot, next, static_cast<int>(o.id())};
      return true;
    }
    if (paren) os_.put(')');
    return false;
  }

  bool entries(Expressions1<VarEntry> const& l, std::size_t i, Context& c) {
    std::size_t const n = l.size();
    for (; i < n; ++i) {
      if (i != 0) os_.put('.');
      // The record's fields directly: the accessors are calls into another source.
      VarEntry::Rec const& v = detail::Fields<VarEntry>::rec(l[i]);
      os_.write(v.id.data(), v.id.size());
      if (auto const& args = v.args) {
        os_.put('(');
        if (i + 1 < n) push(&l, i + 1, Rest::Entries);
        return arguments(*args, 0, c);
      }
    }
    return false;
  }

  bool arguments(Arguments const& l, std::size_t i, Context& c) {
    std::size_t const n = l.size();
    for (; i < n; ++i) {
      if (i != 0) os_.write(", ", 2);
      Expr const* e = visit(
          [&](auto const& x) -> Expr const* {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Expr>) {
              return &x;
            } else {
              os_.put(':');
              return nullptr;
            }
          },
          l[i]);
      if (!e || leaf(*e, '\0')) continue;
      push(&l, i + 1, Rest::Arguments);
      c = outer(*e);
      return true;
    }
    os_.put(')');
    return false;
  }

  bool rows(Expressions<Row> const& l, std::size_t i, Context& c) {
    std::size_t const n = l.size();
    for (; i < n; ++i) {
      if (i != 0) os_.write("; ", 2);
      push(&l, i + 1, Rest::Rows);
      if (exprs(l[i].exprs(), 0, c)) return true;
      (void)frames_.pop();  // the row was all leaves
    }
    os_.put(']');
    return false;
  }

  bool exprs(Expressions<Expr> const& l, std::size_t i, Context& c) {
    std::size_t const n = l.size();
    for (; i < n; ++i) {
      if (i != 0) os_.write(", ", 2);
      Expr const& e = l[i];
      if (leaf(e, '\0')) continue;
      if (i + 1 < n) push(&l, i + 1, Rest::Exprs);
      c = outer(e);
      return true;
    }
    return false;
  }

  void number(char follow, dorn::NumberString const& n) {
    if (!detail::follows_operator_dot(follow) || !ends_in_digit_dot(n)) {
      os_.write(n.data(), n.size());
      return;
    }
    // "5." right before "^" or "'" would lose its dot to the operator. Brackets
    // keep it, except around a signed exponent, which they would turn into a
    // prefix operator: that one gets a blank after it instead.
    bool const sign = has_sign(n);
    if (!sign) os_.put('(');
    os_.write(n.data(), n.size());
    os_.put(sign ? ' ' : ')');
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
  std::array<Template, op::count> const& all_;
  detail::TaskStack<Frame, 64> frames_;
};

template <class Out>
void put(Out& os, Context c) {
  Printer<Out>(os).run(c);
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
  buffered(os, [&](StreamOut& o) { put(o, Context{&e, precedence, position, '\0', kNoParent}); });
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
  o.flush();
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

std::ostream& operator<<(std::ostream& os, VarExpr const& v) { return os << Expr(v); }

std::ostream& operator<<(std::ostream& os, Row const& r) {
  return buffered(os, [&](StreamOut& o) { Printer<StreamOut>(o).run_exprs(r.exprs()); });
}

std::ostream& operator<<(std::ostream& os, MatrixExpr const& m) { return os << Expr(m); }

std::ostream& operator<<(std::ostream& os, UnitBindExpr const& u) { return os << Expr(u); }

std::ostream& operator<<(std::ostream& os, ConcreteValueExpr const& c) { return os << Expr(c); }

// Without these two, a stream of an OpExpr or StringExpr would have to choose
// between the Expr and the Argument conversions.
std::ostream& operator<<(std::ostream& os, OpExpr const& e) { return os << Expr(e); }

std::ostream& operator<<(std::ostream& os, StringExpr const& s) { return os << Expr(s); }

}  // namespace data2::core
