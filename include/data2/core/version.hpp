// Version of the data2::core library.
//
//   std::printf("%s\n", data2::core::version());   // "0.1.0"
#pragma once

#include <data2/core/export.hpp>

namespace data2::core {
DATA2_CORE_API char const* version() noexcept;
}
