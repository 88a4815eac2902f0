// Errors of the array and constant library's operand lists, thrown as message
// exceptions of the component "lang:core".
//
//   try { lang::core::tmpl::Expressions1<int> one(lang::core::tmpl::Expressions<int>()); }
//   catch (lang::core::InvalidExpressions1 const& e) { assert(e.key() == "InvalidExpressions1"); }
//   // InvalidExpressionsN carries expected() and actual(), also as the two message arguments.
#pragma once

#include <dorn/message.hpp>

#include <cstdint>

namespace lang::core {

// An empty list where at least one element is required. No message arguments.
class InvalidExpressions1 : public dorn::MessageException {
 public:
  InvalidExpressions1();
};

// A list whose length differs from the required one. Message arguments: the
// expected and the actual length, as signed 64-bit integers.
class InvalidExpressionsN : public dorn::MessageException {
 public:
  InvalidExpressionsN(std::int64_t expected, std::int64_t actual);
  std::int64_t expected() const noexcept { return expected_; }
  std::int64_t actual() const noexcept { return actual_; }

 private:
  std::int64_t expected_;
  std::int64_t actual_;
};

}  // namespace lang::core
