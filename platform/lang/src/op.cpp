/*
 * Describes the operators in one table and prints their applications with only the brackets that
 * precedence calls for. The lookups go through entry, which throws on a bad id, while the stream
 * operator sets failbit instead. op_output takes one printer per operand and tells each the level
 * and position it is printed in; a nested application gets these back as precedence and position
 * and decides on its own brackets. Lower levels bind tighter.
 */
#include <lang/core/op.hpp>

#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "text.hpp"

namespace lang::core {

namespace op {
namespace {

// One row per operator. The id is the row number, so the rows must keep the order of the ids.
struct Entry {
  char const* name;
  Form form;
  // What op_output writes for the operator, whereas name is what the stream operator writes.
  char const* text;
  unsigned long arity;
  // Binding strength, 1 the tightest; 0 marks the call forms, whose arguments are bracketed
  // anyway.
  unsigned long level;
};

constexpr Form P = Form::PREFIX, I = Form::INFIX, S = Form::POSTFIX, C = Form::CALL;

// Levels follow the array language: transposes and powers bind tightest, then
// the prefix operators, products, sums, comparisons and the logical operators.
constexpr Entry kTable[count] = {
    {"add", I, "+", 2, 4},       {"sub", I, "-", 2, 4},       {"neg", P, "-", 1, 2},
    {"pos", P, "+", 1, 2},       {"dotmul", I, ".*", 2, 3},   {"mul", I, "*", 2, 3},
    {"div", I, "/", 2, 3},       {"dotdiv", I, "./", 2, 3},   {"power", I, "^", 2, 1},
    {"dotpower", I, ".^", 2, 1}, {"ldiv", I, "\\", 2, 3},     {"dotldiv", I, ".\\", 2, 3},
    {"dottrans", S, ".'", 1, 1}, {"trans", S, "'", 1, 1},     {"not", P, "~", 1, 2},
    {"and", I, "&", 2, 7},       {"or", I, "|", 2, 8},        {"lt", I, "<", 2, 6},
    {"le", I, "<=", 2, 6},       {"gt", I, ">", 2, 6},        {"ge", I, ">=", 2, 6},
    {"eq", I, "==", 2, 6},       {"ne", I, "~=", 2, 6},       {"andand", I, "&&", 2, 9},
    {"oror", I, "||", 2, 10},    {"xor", C, "xor", 2, 0},     {"abs", C, "abs", 1, 0},
    {"sign", C, "sign", 1, 0},   {"sqrt", C, "sqrt", 1, 0},   {"exp", C, "exp", 1, 0},
    {"log", C, "log", 1, 0},     {"log2", C, "log2", 1, 0},   {"log10", C, "log10", 1, 0},
    {"floor", C, "floor", 1, 0}, {"ceil", C, "ceil", 1, 0},   {"round", C, "round", 1, 0},
    {"fix", C, "fix", 1, 0},     {"mod", C, "mod", 2, 0},     {"rem", C, "rem", 2, 0},
    {"atan2", C, "atan2", 2, 0}, {"hypot", C, "hypot", 2, 0}, {"idiv", C, "idiv", 2, 0},
};

constexpr bool valid(Id id) noexcept { return id >= 0 && id < count; }

Entry const& entry(Id id) {
  if (!valid(id)) throw std::out_of_range("lang::core::op: operator id " + std::to_string(id));
  return kTable[id];
}

// The power and transpose ties: powers (1) bind tighter than the prefix
// operators (2), so a signed left operand needs its own brackets there.
constexpr unsigned long kPrefixLevel = 2;

}  // namespace

unsigned long arity(Id id) { return entry(id).arity; }
unsigned long precidence(Id id) { return entry(id).level; }
Form form(Id id) { return entry(id).form; }
char const* text(Id id) { return entry(id).text; }
char const* name(Id id) { return entry(id).name; }

std::ostream& operator<<(std::ostream& os, Id id) {
  if (!valid(id)) {
    os.setstate(std::ios_base::failbit);
    return os;
  }
  return detail::write_text(os, kTable[id].name);
}

}  // namespace op

namespace {

resource_core::BaseMsgID arity_message(op::Id id, unsigned long count) {
  resource_core::BaseMsgID msg("lang:core", "InvalidOpArity");
  std::ostringstream name;
  name << id;
  // Streaming an invalid id sets failbit, so the message then shows the number in place of a name.
  msg.addArgument(name ? name.str() : std::to_string(id));
  msg.addArgument(static_cast<std::int64_t>(count));
  return msg;
}

}  // namespace

InvalidOpArity::InvalidOpArity(op::Id op, unsigned long count)
    : dorn::MessageException(dorn::Message(arity_message(op, count))), op_(op), count_(count) {}

namespace detail {

namespace {

// As the surrounding precedence this is looser than each level in the table, so an operand printed
// with it never brackets itself.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// Operand 0 of a power or transpose: a scalar constant written with a sign
// ("-2") would read as the sign applied to the whole application.
void first_operand(std::ostream& os, OperandPrinter const& print, std::uint64_t level,
                   bool guard_sign) {
  if (!guard_sign) {
    print(os, level, 0);
    return;
  }
  // The operand is printed aside first because its sign shows only in the finished text; copyfmt
  // lets its printer see the caller's formatting.
  std::ostringstream text;
  text.copyfmt(os);
  print(text, level, 0);
  std::string const s = text.str();
  bool const signed_text = !s.empty() && (s.front() == '-' || s.front() == '+');
  if (signed_text) write_text(os, "(");
  write_text(os, s);
  if (signed_text) write_text(os, ")");
}

}  // namespace

std::ostream& op_output(std::ostream& os, op::Id id, bool first_is_scalar,
                        std::span<OperandPrinter const> printers, std::uint64_t precedence,
                        std::uint64_t position) {
  unsigned long const n = op::arity(id);
  // Checked before anything is written, and it is what makes the fixed printers[0] and printers[1]
  // below valid.
  if (printers.size() != n) throw InvalidOpArity(id, printers.size());
  std::uint64_t const level = op::precidence(id);
  char const* token = op::text(id);
  op::Form const form = op::form(id);

  if (form == op::Form::CALL) {
    write_text(os, token);
    write_text(os, "(");
    for (std::size_t k = 0; k < printers.size(); ++k) {
      if (k != 0) write_text(os, ", ");
      // Commas already separate the arguments, so a sum inside mod reads "mod(a + b, c)" without
      // inner brackets.
      printers[k](os, kTop, 0);
    }
    return write_text(os, ")");
  }

  // A looser operator inside a tighter one needs brackets, as in "a * (b + c)" where 3 < 4. At
  // equal levels only a right operand does: "a - b - c" groups to the left, so the other grouping
  // is written "a - (b - c)".
  bool const parens = precedence < level || (precedence == level && position != 0);
  // Only a scalar constant needs this: its printer writes "-2" with no brackets, and "-2^b" would
  // mean -(2^b). A nested negation has level 2 and brackets itself inside a power.
  bool const guard = first_is_scalar && level < op::kPrefixLevel && form != op::Form::PREFIX;
  if (parens) write_text(os, "(");
  switch (form) {
    case op::Form::PREFIX:
      write_text(os, token);
      // Position 0 leaves equal levels unbracketed, so a double negation reads "--a".
      printers[0](os, level, 0);
      break;
    case op::Form::POSTFIX:
      first_operand(os, printers[0], level, guard);
      write_text(os, token);
      break;
    default: {
      // Tight operators are written without blanks ("a^b"), the others with.
      bool const tight = level < op::kPrefixLevel;
      first_operand(os, printers[0], level, guard);
      if (!tight) write_text(os, " ");
      write_text(os, token);
      if (!tight) write_text(os, " ");
      // Position 1 marks the right operand, so a power in the exponent is written "a^(b^c)".
      printers[1](os, level, 1);
      break;
    }
  }
  if (parens) write_text(os, ")");
  return os;
}

}  // namespace detail

}  // namespace lang::core
