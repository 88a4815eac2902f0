#include <data2/core/version.hpp>

namespace data2::core {
char const* version() noexcept { return "0.1.0"; }
}  // namespace data2::core
