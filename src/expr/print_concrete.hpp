// The argument list of a printed concrete value: the value's tokens, rendered
// and separated by ", ".
#pragma once

#include <data2/core/value.hpp>

#include <iosfwd>

namespace data2::core::detail {

void write_value_tokens(std::ostream& os, Value const& v);

}  // namespace data2::core::detail
