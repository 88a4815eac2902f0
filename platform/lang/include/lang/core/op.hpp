// The operators of constant expressions: 42 ids with their operand counts,
// binding levels and printed forms, and the printer of an operator application.
// A smaller level binds tighter; level 0 is the function-call form, which
// brings its own parentheses.
//
//   lang::core::op::arity(lang::core::op::MUL);        // 2
//   lang::core::op::precidence(lang::core::op::POWER); // 1
//   lang::core::detail::op_output(os, lang::core::op::ADD, false, printers, -1, 0);
#pragma once

#include <dorn/message.hpp>

#include <boost/function.hpp>

#include <cstdint>
#include <iosfwd>
#include <span>

namespace lang::core {

namespace op {

enum Id : std::int32_t {
  ADD = 0,
  SUB = 1,
  NEG = 2,
  POS = 3,
  DOTMUL = 4,
  MUL = 5,
  DIV = 6,
  DOTDIV = 7,
  POWER = 8,
  DOTPOWER = 9,
  LDIV = 10,
  DOTLDIV = 11,
  DOTTRANS = 12,
  TRANS = 13,
  NOT = 14,
  AND = 15,
  OR = 16,
  LT = 17,
  LE = 18,
  GT = 19,
  GE = 20,
  EQ = 21,
  NE = 22,
  ANDAND = 23,
  OROR = 24,
  XOR = 25,
  ABS = 26,
  SIGN = 27,
  SQRT = 28,
  EXP = 29,
  LOG = 30,
  LOG2 = 31,
  LOG10 = 32,
  FLOOR = 33,
  CEIL = 34,
  ROUND = 35,
  FIX = 36,
  MOD = 37,
  REM = 38,
  ATAN2 = 39,
  HYPOT = 40,
  IDIV = 41,
};

inline constexpr std::int32_t count = 42;

// How an application is written: a token before, between or after the operands,
// or a call "name(a, b)".
enum class Form : std::uint8_t { PREFIX, INFIX, POSTFIX, CALL };

// The table readers; an id outside 0 to 41 throws std::out_of_range.
unsigned long arity(Id id);
unsigned long precidence(Id id);
Form form(Id id);
// The operator's token ("+", ".^", "'") or, for a call, the function name.
char const* text(Id id);
// The lower-case name ("add", "dotpower", "atan2").
char const* name(Id id);

// Writes the name; an id outside the table sets failbit and writes nothing.
std::ostream& operator<<(std::ostream& os, Id id);

}  // namespace op

// An operator applied to a number of operands other than its arity.
// Component "lang:core", key "InvalidOpArity", arguments: the operator's name
// (a string; its id in decimal when out of range) and the operand count.
class InvalidOpArity : public dorn::MessageException {
 public:
  InvalidOpArity(op::Id op, unsigned long count);
  op::Id op() const noexcept { return op_; }
  unsigned long count() const noexcept { return count_; }

 private:
  op::Id op_;
  unsigned long count_;
};

namespace detail {

// Prints one operand at a binding level and operand slot.
using OperandPrinter = boost::function<void(std::ostream&, std::uint64_t, std::uint64_t)>;

// The printer of one operand of type E: calls output(os, operand, level, slot),
// found next to E.
template <class E>
class AbstractOutputImpl {
 public:
  explicit AbstractOutputImpl(E const& operand) noexcept : operand_(&operand) {}
  void operator()(std::ostream& os, std::uint64_t precedence, std::uint64_t position) const {
    output(os, *operand_, precedence, position);
  }

 private:
  E const* operand_;
};

// Writes op applied to the operands that printers print, in "(" and ")" when the
// context level is below the operator's, or equal to it in a slot other than 0.
// Operands of a token form are printed at the operator's level and their slot,
// those of a call at the top level (2^64 - 1) and slot 0. first_is_scalar tells
// that operand 0 is a scalar constant, whose text may start with a sign: before
// an operator that binds tighter than the prefix operators it is then bracketed
// when it does. A printer count other than the arity throws InvalidOpArity
// before anything is written.
std::ostream& op_output(std::ostream& os, op::Id id, bool first_is_scalar,
                        std::span<OperandPrinter const> printers, std::uint64_t precedence,
                        std::uint64_t position);

}  // namespace detail

}  // namespace lang::core
