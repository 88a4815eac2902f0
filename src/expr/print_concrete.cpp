/*
 * Turns a value into tokens and streams them in order.
 */
#include "expr/print_concrete.hpp"

#include <data2/core/tokens.hpp>

#include <ostream>

namespace data2::core::detail {

void write_value_tokens(std::ostream& os, Value const& v) {
  bool first = true;
  for (ValueToken const& t : value_to_value_tokens(v)) {
    // Goes before each later token, so none trails: three tokens get two separators.
    if (!first) os.write(", ", 2);
    first = false;
    os << t;
  }
}

}  // namespace data2::core::detail
