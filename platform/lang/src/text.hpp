// The array library's texts are built whole, numbers in the classic form, and
// written unformatted: the caller's locale, flags, fill and width never reach
// them, and the stream's formatting state is left as the caller set it.
#pragma once

#include <lang/core/array_size.hpp>
#include <lang/core/type.hpp>

#include <ostream>
#include <string>
#include <string_view>

#include "elements.hpp"

namespace lang::core::detail {

inline std::ostream& write_text(std::ostream& os, std::string_view text) {
  return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The extents with the separator between them: "2, 3" or "2x3".
inline void append_extents(std::string& out, ArraySize const& s, std::string_view separator) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i) out += separator;
    append_text(out, s(i));
  }
}

// "double"; "unknown(<code>)" for a code outside the four.
void append_type_name(std::string& out, type::Id id);

}  // namespace lang::core::detail
