#include "expr/print_concrete.hpp"

#include <ostream>

namespace data2::core::detail {

void write_value_tokens(std::ostream&, Value const&) {}

}  // namespace data2::core::detail
