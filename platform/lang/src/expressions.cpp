/*
 * Builds the messages of two expression-count exceptions from a component name and a message key;
 * the second also keeps both counts as members, apart from the text.
 */
#include <lang/core/exceptions.hpp>

namespace lang::core {

namespace {
constexpr char const* kComponent = "lang:core";

// Message arguments are positional: the expected count goes first, then the actual one.
resource_core::BaseMsgID expressions_n_id(std::int64_t expected, std::int64_t actual) {
  resource_core::BaseMsgID id(kComponent, "InvalidExpressionsN");
  id.addArgument(expected);
  id.addArgument(actual);
  return id;
}
}  // namespace

InvalidExpressions1::InvalidExpressions1()
    : dorn::MessageException(
          dorn::Message(resource_core::BaseMsgID(kComponent, "InvalidExpressions1"))) {}

InvalidExpressionsN::InvalidExpressionsN(std::int64_t expected, std::int64_t actual)
    : dorn::MessageException(dorn::Message(expressions_n_id(expected, actual))),
      expected_(expected),
      actual_(actual) {}

}  // namespace lang::core
