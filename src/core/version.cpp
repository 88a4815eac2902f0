// The release of the library as built, from the generated version header.
#include <data2/core/version.hpp>

namespace data2::core {
char const* version() noexcept { return DATA2_CORE_VERSION_STRING; }
}  // namespace data2::core
