// Text forms of constant, type, data-type, size and unit expressions. Leaves
// and operator applications are written by the array library; the rest is
// arranged here. Operator-like nodes bracket themselves by the binding level
// of their context, so that nesting stays visible. The printer keeps what it
// has still to write on an explicit stack, so a tree of any depth prints on a
// small thread stack; numbers are written in the classic decimal form, so
// neither the process locale nor the stream's flags reach the text.
#include "records.hpp"

#include <lang/core/accum.hpp>
#include <lang/core/keyword.hpp>
#include <lang/core/op.hpp>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace data2::core {

namespace {

using E = ConstantExpr;

// No enclosing operator: top level, braces, brackets, argument lists.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Level of a node written with the parenthesis rule: bracketed when the
// context binds tighter, or equally tight in a slot other than the first.
bool needs_parens(std::uint64_t own, std::uint64_t precedence, std::uint64_t position) {
  return precedence < own || (precedence == own && position != 0);
}

std::uint64_t max_precedence() {
  static std::uint64_t const level = [] {
    std::uint64_t m = 0;
    for (std::int32_t i = 0; i < lang::core::op::count; ++i)
      m = std::max<std::uint64_t>(m,
                                  lang::core::op::precidence(static_cast<lang::core::op::Id>(i)));
    return m;
  }();
  return level;
}

// The levels of the unit operators, read once.
struct UnitLevels {
  std::uint64_t product, quotient, power, common, commensurate;
};
UnitLevels const& unit_levels() {
  static UnitLevels const levels{lang::core::op::precidence(lang::core::op::MUL),
                                 lang::core::op::precidence(lang::core::op::DIV),
                                 lang::core::op::precidence(lang::core::op::POWER),
                                 1 + max_precedence(), max_precedence()};
  return levels;
}

std::string decimal(std::uint64_t v) {
  char buf[24];
  auto const r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string keyword(lang::core::keyword::Id id) { return lang::core::keyword::name(id).str(); }

// What a leaf of the array library writes, in the classic form.
template <class T>
std::string leaf_text(T const& x) {
  std::ostringstream os;
  os << x;
  return std::move(os).str();
}

class Printer;

// One piece still to write: a text, a node in its context (binding level and
// operand slot), or the rest of a list from its element `next` on.
struct Task {
  using Run = void (*)(Printer&, Task const&);
  Run run = nullptr;
  void const* node = nullptr;
  std::uint64_t precedence = kTop;
  std::uint64_t position = 0;
  std::string_view text;  // a literal, or
  std::string owned;      // a text made for this piece
  std::size_t next = 0;
};

template <class N>
void print_node(Printer& p, Task const& t);
template <class L>
void print_list(Printer& p, Task const& t);
template <class L>
void print_factors(Printer& p, Task const& t);

class Printer {
 public:
  explicit Printer(std::ostream& os) noexcept : os_(os) {}

  template <class N>
  void run(N const& root, std::uint64_t precedence, std::uint64_t position) {
    node(root, precedence, position);
    flush();
    while (!tasks_.empty()) {
      Task const t = std::move(tasks_.back());
      tasks_.pop_back();
      if (t.run)
        t.run(*this, t);
      else
        write(t.owned.empty() ? t.text : std::string_view(t.owned));
    }
  }

  void write(std::string_view s) { os_.write(s.data(), static_cast<std::streamsize>(s.size())); }

  // The pieces of the node being printed, in order: texts before the first
  // node are written at once, everything from there on is scheduled.
  Printer& text(char const* literal) {
    if (parts_.empty())
      write(literal);
    else
      parts_.push_back(Task{nullptr, nullptr, kTop, 0, literal, {}, 0});
    return *this;
  }
  Printer& text(std::string s) {
    if (parts_.empty())
      write(s);
    else
      parts_.push_back(Task{nullptr, nullptr, kTop, 0, {}, std::move(s), 0});
    return *this;
  }
  template <class N>
  Printer& node(N const& n, std::uint64_t precedence = kTop, std::uint64_t position = 0) {
    parts_.push_back(Task{&print_node<N>, &n, precedence, position, {}, {}, 0});
    return *this;
  }
  // The elements of l at the top level, separated by ", ".
  template <class L>
  Printer& list(L const& l) {
    parts_.push_back(Task{&print_list<L>, &l, kTop, 0, {}, {}, 0});
    return *this;
  }
  // The factors of a product at `level`, each at its own slot from 1 on, with " * " between.
  template <class L>
  Printer& factors(L const& l, std::uint64_t level) {
    parts_.push_back(Task{&print_factors<L>, &l, level, 0, {}, {}, 0});
    return *this;
  }
  // Schedules the pieces collected for the node being printed.
  void flush() {
    for (std::size_t i = parts_.size(); i-- > 0;) tasks_.push_back(std::move(parts_[i]));
    parts_.clear();
  }
  void again(Task t) { tasks_.push_back(std::move(t)); }

 private:
  std::ostream& os_;
  std::vector<Task> tasks_;
  std::vector<Task> parts_;
};

// The operator application, written by the array library with a printer per
// operand: a leaf is written in place, any other operand leaves a mark at its
// place (with the level and slot the library gives it) to be printed from the
// stack, so that the library's printer never calls back into a subtree.
constexpr char kMark = '\0';

void op_out(Printer& p, E::Op const& x, std::uint64_t precedence, std::uint64_t position) {
  struct Mark {
    E const* operand;
    std::uint64_t precedence, position;
  };
  std::vector<Mark> marks;
  std::vector<lang::core::detail::OperandPrinter> printers;
  printers.reserve(x.operands().size());
  for (auto const& c : x.operands()) {
    printers.emplace_back([&marks, &c](std::ostream& os, std::uint64_t prec, std::uint64_t pos) {
      if (get_if<lang::core::Constant>(&c)) {
        os << get<lang::core::Constant>(c);
      } else {
        marks.push_back({&c, prec, pos});
        os.put(kMark);
      }
    });
  }
  std::ostringstream text;
  lang::core::detail::op_output(text, x.op(), is_scalar_constant(x.operands()[0]), printers,
                                precedence, position);
  std::string const s = std::move(text).str();
  std::size_t from = 0, k = 0;
  for (std::size_t at; (at = s.find(kMark, from)) != std::string::npos; from = at + 1) {
    p.text(std::string(s, from, at - from));
    p.node(*marks[k].operand, marks[k].precedence, marks[k].position);
    ++k;
  }
  p.text(std::string(s, from));
}

// A unit form of two operands at `level`: the left at slot `left`, the right
// at slot 1, bracketed as a whole when the enclosing level demands it.
template <class A, class B>
void pair_out(Printer& p, std::uint64_t level, std::uint64_t precedence, std::uint64_t position,
              A const& a, std::uint64_t left, char const* separator, B const& b) {
  bool const parens = needs_parens(level, precedence, position);
  if (parens) p.text("(");
  p.node(a, level, left).text(separator).node(b, level, 1);
  if (parens) p.text(")");
}

template <class T>
void shaped_out(Printer& p, T const& x, lang::core::keyword::Id id) {
  std::string head = keyword(id);
  if (x.size().size() != 0) {
    head += '<';
    for (std::size_t i = 0; i < x.size().size(); ++i) {
      if (i) head += ", ";
      head += decimal(x.size()(i));
    }
    head += '>';
  }
  p.text(head + "(").node(x.operand()).text(")");
}

// ---------------------------------------------------------------- one node

void print(Printer& p, ConstantExpr const& e, std::uint64_t precedence, std::uint64_t position) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, E::Op>) {
          op_out(p, x, precedence, position);
        } else if constexpr (std::is_same_v<T, E::Accum> || std::is_same_v<T, E::Extrema>) {
          // The kind's name as text first; a failed conversion raises its own error.
          p.text(boost::lexical_cast<std::string>(x.kind()) + '<' + decimal(x.dim()) + ">(")
              .node(x.operand())
              .text(")");
        } else if constexpr (std::is_same_v<T, E::Conditional>) {
          bool const parens = precedence != kTop;
          auto const& ops = x.operands();
          if (parens) p.text("(");
          p.node(ops[0], kTop - 1, 0).text(" ? ").node(ops[1], kTop - 1, 1).text(" : ");
          p.node(ops[2], kTop - 1, 2);
          if (parens) p.text(")");
        } else if constexpr (std::is_same_v<T, E::BlockIndex>) {
          p.node(x.operands()[0], 1, 0).text("#[").node(x.operands()[1]).text("]");
        } else if constexpr (std::is_same_v<T, E::ArrayIndex> ||
                             std::is_same_v<T, E::ScalarIndex>) {
          p.node(x.array(), 1, 0)
              .text(std::is_same_v<T, E::ArrayIndex> ? "@[" : "[")
              .list(x.indices())
              .text("]");
        } else if constexpr (std::is_same_v<T, E::Concatenate>) {
          p.text(keyword(lang::core::keyword::CAT) + '<' + decimal(x.dim()) + '>');
          if (!x.operands().empty()) p.text("(").list(x.operands()).text(")");
        } else if constexpr (std::is_same_v<T, E::Reshape>) {
          shaped_out(p, x, lang::core::keyword::RESHAPE);
        } else if constexpr (std::is_same_v<T, E::Repmat>) {
          shaped_out(p, x, lang::core::keyword::REPMAT);
        } else if constexpr (std::is_same_v<T, E::Conversion>) {
          p.text(keyword(lang::core::keyword::CAST) + '<' + leaf_text(x.type()) + ">(")
              .node(x.operand())
              .text(")");
        } else if constexpr (std::is_same_v<T, E::ToArray>) {
          if (x.operand().id() == 0)
            p.text(keyword(lang::core::keyword::TO_ARRAY) + "(").node(x.operand()).text(")");
          else
            p.text("[").node(x.operand()).text("]");
        } else if constexpr (std::is_same_v<T, ArgValue>) {
          p.text("value{").node(x.arg()).text("}");
        } else if constexpr (std::is_same_v<T, Replace>) {
          p.text("replace{").node(x.array()).text(", ").node(x.indices()).text(", ");
          p.node(x.values()).text("}");
        } else if constexpr (std::is_same_v<T, Pad>) {
          p.text("pad<" + decimal(x.dim()) + ">(").node(x.array()).text(", ").node(x.size());
          p.text(", ").node(x.value()).text(")");
        } else if constexpr (std::is_same_v<T, FromDataType>) {
          p.text("from_data_type{").node(x.dataType()).text("}");
        } else if constexpr (std::is_same_v<T, FromSize>) {
          p.text("from_size{").node(x.size()).text("}");
        } else if constexpr (std::is_same_v<T, NDim>) {
          p.text("ndim{").node(x.size()).text("}");
        } else if constexpr (std::is_same_v<T, Unitless>) {
          p.text("unitless{").node(x.expr()).text("}");
        } else if constexpr (std::is_same_v<T, Affine>) {
          p.text("affine{").node(x.expr()).text("}");
        } else if constexpr (std::is_same_v<T, CommensurateUnit>) {
          // Bracketed whenever the context binds tighter; the slot does not matter.
          std::uint64_t const level = unit_levels().commensurate;
          bool const parens = precedence < level;
          if (parens) p.text("(");
          p.node(x.first(), level, 0).text(" <:> ").node(x.second(), level, 1);
          if (parens) p.text(")");
        } else if constexpr (std::is_same_v<T, EquivalentUnit>) {
          p.text("equivalent{").node(x.first()).text(", ").node(x.second()).text("}");
        } else if constexpr (std::is_same_v<T, ConvertDataType>) {
          p.text("convert_data_type{").node(x.dataType()).text(", ").node(x.in()).text("}");
        } else if constexpr (std::is_same_v<T, ConvertUnit>) {
          p.text("convert_unit{").node(x.fromUnit()).text(", ").node(x.toUnit()).text(", ");
          p.node(x.in()).text("}");
        } else if constexpr (std::is_same_v<T, ColonLength>) {
          p.text("colon_length{").node(x.start()).text(", ");
          if (x.step()) p.node(*x.step()).text(", ");
          p.node(x.stop()).text("}");
        } else {
          static_assert(std::is_same_v<T, lang::core::Constant> ||
                            std::is_same_v<T, lang::core::Colon> ||
                            std::is_same_v<T, lang::core::Eye> ||
                            std::is_same_v<T, lang::core::UniformArray>,
                        "every alternative of ConstantExpr has a text form");
          p.text(leaf_text(x));
        }
      },
      e);
}

void print(Printer& p, ArgSpec const& a, std::uint64_t, std::uint64_t) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ArgIndex>)
          p.text("$" + decimal(x.position()));
        else
          p.text("$" + x.str());
      },
      a);
}

void print(Printer& p, TypeExpr const& e, std::uint64_t, std::uint64_t) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, TypeCtor>) {
          p.text("<< ").node(x.dataType()).text(", ").node(x.size()).text(", ");
          p.node(x.unit()).text(" >>");
        } else {
          p.node(x);
        }
      },
      e);
}

void print(Printer& p, DataTypeExpr const& e, std::uint64_t precedence, std::uint64_t position) {
  (void)precedence;
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ConcreteDataType>) {
          p.text(leaf_text(x.type()));
        } else if constexpr (std::is_same_v<T, DataTypeOf>) {
          p.text("type{").node(x.expr()).text("}");
        } else {
          // Bracketed exactly when it is not the first operand of its context.
          bool const parens = position != 0;
          if (parens) p.text("(");
          p.node(x.t1(), 1, 0).text(" /\\ ").node(x.t2(), 1, 1);
          if (parens) p.text(")");
        }
      },
      e);
}

void print(Printer& p, SizeExpr const& e, std::uint64_t, std::uint64_t) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ConstantExpr>)
          p.node(x);
        else
          p.text("size{").node(x.expr()).text("}");
      },
      e);
}

void print(Printer& p, UnitExpr const& e, std::uint64_t precedence, std::uint64_t position) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        UnitLevels const& levels = unit_levels();
        if constexpr (std::is_same_v<T, UnitProduct>) {
          // The first factor is written at slot 1 like the others, so that a
          // nested product of two or more factors is always bracketed.
          auto const& f = x.exprs();
          if (f.empty()) {
            p.text("1");
          } else if (f.size() == 1) {
            p.text("prod(").node(f[0]).text(")");
          } else {
            bool const parens = needs_parens(levels.product, precedence, position);
            if (parens) p.text("(");
            p.factors(f, levels.product);
            if (parens) p.text(")");
          }
        } else if constexpr (std::is_same_v<T, UnitQuotient>) {
          pair_out(p, levels.quotient, precedence, position, x.num(), 1, " / ", x.den());
        } else if constexpr (std::is_same_v<T, UnitPower>) {
          pair_out(p, levels.power, precedence, position, x.base(), 0, "^", x.exponent());
        } else if constexpr (std::is_same_v<T, UnitOf>) {
          p.text("unit{").node(x.expr()).text("}");
        } else if constexpr (std::is_same_v<T, CommonUnit>) {
          pair_out(p, levels.common, precedence, position, x.first(), 0, " /\\ ", x.second());
        } else {
          static_assert(std::is_same_v<T, TimeUnit>, "every alternative of UnitExpr has a text form");
          p.text("time_unit{}");
        }
      },
      e);
}

template <class N>
void print_node(Printer& p, Task const& t) {
  print(p, *static_cast<N const*>(t.node), t.precedence, t.position);
  p.flush();
}

// One element of a list: its separator, the element, then the rest.
template <class L>
void print_list(Printer& p, Task const& t) {
  L const& l = *static_cast<L const*>(t.node);
  if (t.next >= l.size()) return;
  if (t.next != 0) p.write(", ");
  if (t.next + 1 < l.size()) p.again(Task{t.run, t.node, t.precedence, 0, {}, {}, t.next + 1});
  p.node(l[t.next]).flush();
}

template <class L>
void print_factors(Printer& p, Task const& t) {
  L const& l = *static_cast<L const*>(t.node);
  if (t.next >= l.size()) return;
  if (t.next != 0) p.write(" * ");
  if (t.next + 1 < l.size()) p.again(Task{t.run, t.node, t.precedence, 0, {}, {}, t.next + 1});
  p.node(l[t.next], t.precedence, t.next == 0 ? 1 : t.next).flush();
}

template <class N>
std::ostream& print_root(std::ostream& os, N const& n, std::uint64_t precedence = kTop,
                         std::uint64_t position = 0) {
  Printer(os).run(n, precedence, position);
  return os;
}

// A record node printed on its own, as the constant expression that holds it.
template <class T>
std::ostream& print_alternative(std::ostream& os, T const& x) {
  return print_root(os, ConstantExpr(x));
}

}  // namespace

std::ostream& output(std::ostream& os, ConstantExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, e, precedence, position);
}
std::ostream& operator<<(std::ostream& os, ConstantExpr const& e) { return print_root(os, e); }

std::ostream& operator<<(std::ostream& os, ArgSpec const& a) { return print_root(os, a); }
std::ostream& operator<<(std::ostream& os, ArgValue const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, Replace const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, Pad const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, FromDataType const& e) {
  return print_alternative(os, e);
}
std::ostream& operator<<(std::ostream& os, FromSize const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, NDim const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, Unitless const& e) { return print_alternative(os, e); }
std::ostream& operator<<(std::ostream& os, Affine const& e) { return print_alternative(os, e); }
std::ostream& output(std::ostream& os, CommensurateUnit const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, ConstantExpr(e), precedence, position);
}
std::ostream& operator<<(std::ostream& os, EquivalentUnit const& e) {
  return print_alternative(os, e);
}
std::ostream& operator<<(std::ostream& os, ConvertDataType const& e) {
  return print_alternative(os, e);
}
std::ostream& operator<<(std::ostream& os, ConvertUnit const& e) {
  return print_alternative(os, e);
}
std::ostream& operator<<(std::ostream& os, ColonLength const& e) {
  return print_alternative(os, e);
}

std::ostream& operator<<(std::ostream& os, TypeExpr const& e) { return print_root(os, e); }
std::ostream& operator<<(std::ostream& os, TypeCtor const& e) {
  return print_root(os, TypeExpr(e));
}
std::ostream& output(std::ostream& os, DataTypeExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, e, precedence, position);
}
std::ostream& operator<<(std::ostream& os, DataTypeExpr const& e) { return print_root(os, e); }
std::ostream& operator<<(std::ostream& os, DataTypeOf const& e) {
  return print_root(os, DataTypeExpr(e));
}
std::ostream& output(std::ostream& os, CommonDataType const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, DataTypeExpr(e), precedence, position);
}
std::ostream& operator<<(std::ostream& os, SizeExpr const& e) { return print_root(os, e); }
std::ostream& operator<<(std::ostream& os, SizeOf const& e) {
  return print_root(os, SizeExpr(e));
}

std::ostream& output(std::ostream& os, UnitExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, e, precedence, position);
}
std::ostream& operator<<(std::ostream& os, UnitExpr const& e) { return print_root(os, e); }
std::ostream& output(std::ostream& os, UnitProduct const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, UnitExpr(e), precedence, position);
}
std::ostream& output(std::ostream& os, UnitQuotient const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, UnitExpr(e), precedence, position);
}
std::ostream& output(std::ostream& os, UnitPower const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, UnitExpr(e), precedence, position);
}
std::ostream& output(std::ostream& os, CommonUnit const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return print_root(os, UnitExpr(e), precedence, position);
}
std::ostream& operator<<(std::ostream& os, UnitOf const& e) { return print_root(os, UnitExpr(e)); }
std::ostream& operator<<(std::ostream& os, TimeUnit const& e) {
  return print_root(os, UnitExpr(e));
}

}  // namespace data2::core
