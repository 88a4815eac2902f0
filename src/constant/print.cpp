// Text forms of constant, type, data-type, size and unit expressions. Leaves
// and operator applications are written by the array library; the rest is
// arranged here. Operator-like nodes bracket themselves by the binding level
// of their context, so that nesting stays visible.
#include "records.hpp"

#include <lang/core/accum.hpp>
#include <lang/core/keyword.hpp>
#include <lang/core/op.hpp>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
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

std::ostream& keyword(std::ostream& os, lang::core::keyword::Id id) {
  auto const& name = lang::core::keyword::name(id);
  return os.write(name.data(), static_cast<std::streamsize>(name.size()));
}

std::ostream& top(std::ostream& os, ConstantExpr const& e) { return output(os, e, kTop, 0); }

template <class L>
void list_out(std::ostream& os, L const& list) {
  bool first = true;
  for (auto const& c : list) {
    if (!first) os << ", ";
    first = false;
    top(os, c);
  }
}

void op_out(std::ostream& os, E::Op const& x, std::uint64_t precedence, std::uint64_t position) {
  std::vector<lang::core::detail::OperandPrinter> printers;
  printers.reserve(x.operands().size());
  for (auto const& c : x.operands())
    printers.emplace_back(lang::core::detail::AbstractOutputImpl<ConstantExpr>(c));
  lang::core::detail::op_output(os, x.op(), is_scalar_constant(x.operands()[0]), printers,
                                precedence, position);
}

// Reductions write their kind's name as text first; a failed conversion
// raises the conversion's own error.
template <class T>
void reduction_out(std::ostream& os, T const& x) {
  os << boost::lexical_cast<std::string>(x.kind()) << '<' << x.dim() << ">(";
  top(os, x.operand()) << ')';
}

template <class T>
void shaped_out(std::ostream& os, T const& x, lang::core::keyword::Id id) {
  keyword(os, id);
  if (x.size().size() != 0) {
    os << '<';
    for (std::size_t i = 0; i < x.size().size(); ++i) os << (i ? ", " : "") << x.size()(i);
    os << '>';
  }
  os << '(';
  top(os, x.operand()) << ')';
}

}  // namespace

std::ostream& output(std::ostream& os, ConstantExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, E::Op>) {
          op_out(os, x, precedence, position);
        } else if constexpr (std::is_same_v<T, E::Accum> || std::is_same_v<T, E::Extrema>) {
          reduction_out(os, x);
        } else if constexpr (std::is_same_v<T, E::Conditional>) {
          bool const parens = precedence != kTop;
          if (parens) os << '(';
          auto const& ops = x.operands();
          output(os, ops[0], kTop - 1, 0) << " ? ";
          output(os, ops[1], kTop - 1, 1) << " : ";
          output(os, ops[2], kTop - 1, 2);
          if (parens) os << ')';
        } else if constexpr (std::is_same_v<T, E::BlockIndex>) {
          output(os, x.operands()[0], 1, 0) << "#[";
          top(os, x.operands()[1]) << ']';
        } else if constexpr (std::is_same_v<T, E::ArrayIndex> ||
                             std::is_same_v<T, E::ScalarIndex>) {
          output(os, x.array(), 1, 0) << (std::is_same_v<T, E::ArrayIndex> ? "@[" : "[");
          list_out(os, x.indices());
          os << ']';
        } else if constexpr (std::is_same_v<T, E::Concatenate>) {
          keyword(os, lang::core::keyword::CAT) << '<' << x.dim() << '>';
          if (!x.operands().empty()) {
            os << '(';
            list_out(os, x.operands());
            os << ')';
          }
        } else if constexpr (std::is_same_v<T, E::Reshape>) {
          shaped_out(os, x, lang::core::keyword::RESHAPE);
        } else if constexpr (std::is_same_v<T, E::Repmat>) {
          shaped_out(os, x, lang::core::keyword::REPMAT);
        } else if constexpr (std::is_same_v<T, E::Conversion>) {
          keyword(os, lang::core::keyword::CAST) << '<' << x.type() << ">(";
          top(os, x.operand()) << ')';
        } else if constexpr (std::is_same_v<T, E::ToArray>) {
          if (x.operand().id() == 0) {
            keyword(os, lang::core::keyword::TO_ARRAY) << '(';
            top(os, x.operand()) << ')';
          } else {
            os << '[';
            top(os, x.operand()) << ']';
          }
        } else if constexpr (std::is_same_v<T, CommensurateUnit>) {
          output(os, x, precedence, position);
        } else {
          os << x;
        }
      },
      e);
  return os;
}

std::ostream& operator<<(std::ostream& os, ConstantExpr const& e) { return top(os, e); }

std::ostream& operator<<(std::ostream& os, ArgSpec const& a) {
  os << '$';
  if (auto const* i = get_if<ArgIndex>(&a)) return os << static_cast<unsigned>(i->position());
  auto const& z = get<dorn::ZelId>(a);
  return os.write(z.data(), static_cast<std::streamsize>(z.size()));
}

std::ostream& operator<<(std::ostream& os, ArgValue const& e) {
  return os << "value{" << e.arg() << '}';
}
std::ostream& operator<<(std::ostream& os, Replace const& e) {
  os << "replace{";
  top(os, e.array()) << ", ";
  top(os, e.indices()) << ", ";
  return top(os, e.values()) << '}';
}
std::ostream& operator<<(std::ostream& os, Pad const& e) {
  os << "pad<" << e.dim() << ">(";
  top(os, e.array()) << ", ";
  top(os, e.size()) << ", ";
  return top(os, e.value()) << ')';
}
std::ostream& operator<<(std::ostream& os, FromDataType const& e) {
  os << "from_data_type{";
  return output(os, e.dataType(), kTop, 0) << '}';
}
std::ostream& operator<<(std::ostream& os, FromSize const& e) {
  return os << "from_size{" << e.size() << '}';
}
std::ostream& operator<<(std::ostream& os, NDim const& e) {
  return os << "ndim{" << e.size() << '}';
}
std::ostream& operator<<(std::ostream& os, Unitless const& e) {
  os << "unitless{";
  return output(os, e.expr(), kTop, 0) << '}';
}
std::ostream& operator<<(std::ostream& os, Affine const& e) {
  os << "affine{";
  return output(os, e.expr(), kTop, 0) << '}';
}
// Bracketed whenever the context binds tighter; the slot does not matter.
std::ostream& output(std::ostream& os, CommensurateUnit const& e, std::uint64_t precedence,
                     std::uint64_t) {
  std::uint64_t const level = unit_levels().commensurate;
  bool const parens = precedence < level;
  if (parens) os << '(';
  output(os, e.first(), level, 0) << " <:> ";
  output(os, e.second(), level, 1);
  if (parens) os << ')';
  return os;
}
std::ostream& operator<<(std::ostream& os, EquivalentUnit const& e) {
  os << "equivalent{";
  output(os, e.first(), kTop, 0) << ", ";
  return output(os, e.second(), kTop, 0) << '}';
}
std::ostream& operator<<(std::ostream& os, ConvertDataType const& e) {
  os << "convert_data_type{";
  output(os, e.dataType(), kTop, 0) << ", ";
  return top(os, e.in()) << '}';
}
std::ostream& operator<<(std::ostream& os, ConvertUnit const& e) {
  os << "convert_unit{";
  output(os, e.fromUnit(), kTop, 0) << ", ";
  output(os, e.toUnit(), kTop, 0) << ", ";
  return top(os, e.in()) << '}';
}
std::ostream& operator<<(std::ostream& os, ColonLength const& e) {
  os << "colon_length{";
  top(os, e.start()) << ", ";
  if (e.step()) top(os, *e.step()) << ", ";
  return top(os, e.stop()) << '}';
}

// Type expressions -------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, TypeExpr const& e) {
  visit([&](auto const& x) { os << x; }, e);
  return os;
}
std::ostream& operator<<(std::ostream& os, TypeCtor const& e) {
  os << "<< ";
  output(os, e.dataType(), kTop, 0) << ", " << e.size() << ", ";
  return output(os, e.unit(), kTop, 0) << " >>";
}
std::ostream& output(std::ostream& os, DataTypeExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, ConcreteDataType>)
          os << x.type();
        else if constexpr (std::is_same_v<T, DataTypeOf>)
          os << x;
        else
          output(os, x, precedence, position);
      },
      e);
  return os;
}
std::ostream& operator<<(std::ostream& os, DataTypeOf const& e) {
  return os << "type{" << e.expr() << '}';
}
// Bracketed exactly when it is not the first operand of its context.
std::ostream& output(std::ostream& os, CommonDataType const& e, std::uint64_t,
                     std::uint64_t position) {
  bool const parens = position != 0;
  if (parens) os << '(';
  output(os, e.t1(), 1, 0) << " /\\ ";
  output(os, e.t2(), 1, 1);
  if (parens) os << ')';
  return os;
}
std::ostream& operator<<(std::ostream& os, SizeExpr const& e) {
  visit(
      [&](auto const& x) {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, ConstantExpr>)
          top(os, x);
        else
          os << x;
      },
      e);
  return os;
}
std::ostream& operator<<(std::ostream& os, SizeOf const& e) {
  return os << "size{" << e.expr() << '}';
}

// Unit expressions -------------------------------------------------------------

std::ostream& output(std::ostream& os, UnitExpr const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  visit(
      [&](auto const& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, UnitOf> || std::is_same_v<T, TimeUnit>)
          os << x;
        else
          output(os, x, precedence, position);
      },
      e);
  return os;
}
std::ostream& operator<<(std::ostream& os, UnitExpr const& e) { return output(os, e, kTop, 0); }

// The first factor is written at slot 1 like the others, so that a nested
// product of two or more factors is always bracketed.
std::ostream& output(std::ostream& os, UnitProduct const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  auto const& f = e.exprs();
  if (f.empty()) return os << '1';
  if (f.size() == 1) {
    os << "prod(";
    return output(os, f[0], kTop, 0) << ')';
  }
  std::uint64_t const level = unit_levels().product;
  bool const parens = needs_parens(level, precedence, position);
  if (parens) os << '(';
  output(os, f[0], level, 1);
  for (std::size_t k = 1; k < f.size(); ++k) {
    os << " * ";
    output(os, f[k], level, k);
  }
  if (parens) os << ')';
  return os;
}
// A unit form of two operands at `level`: the left at slot `left`, the right
// at slot 1, bracketed as a whole when the enclosing level demands it.
template <class A, class B>
std::ostream& output_pair(std::ostream& os, std::uint64_t level, std::uint64_t precedence,
                          std::uint64_t position, A const& a, std::uint64_t left,
                          char const* separator, B const& b) {
  bool const parens = needs_parens(level, precedence, position);
  if (parens) os << '(';
  output(os, a, level, left) << separator;
  output(os, b, level, 1);
  if (parens) os << ')';
  return os;
}
std::ostream& output(std::ostream& os, UnitQuotient const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return output_pair(os, unit_levels().quotient, precedence, position, e.num(), 1, " / ", e.den());
}
std::ostream& output(std::ostream& os, UnitPower const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return output_pair(os, unit_levels().power, precedence, position, e.base(), 0, "^", e.exponent());
}
std::ostream& output(std::ostream& os, CommonUnit const& e, std::uint64_t precedence,
                     std::uint64_t position) {
  return output_pair(os, unit_levels().common, precedence, position, e.first(), 0, " /\\ ",
                     e.second());
}
std::ostream& operator<<(std::ostream& os, UnitOf const& e) {
  return os << "unit{" << e.expr() << '}';
}
std::ostream& operator<<(std::ostream& os, TimeUnit const&) { return os << "time_unit{}"; }

}  // namespace data2::core
