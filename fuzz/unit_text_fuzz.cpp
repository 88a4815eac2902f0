// Unit texts: any bytes either fail to read with the unit library's syntax
// error, or read into factors whose canonical text reads back to the same
// factors and is itself canonical. Names that resolve give a unit whose
// identity and text agree with its factors.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include <units2/core/unit.hpp>

static void check(bool ok) {
  if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  units2::core::Factors f;
  try {
    f = units2::core::Factors(text);
  } catch (units2::core::UnitSyntaxError const&) {
    return 0;
  }
  std::string const canonical(f);
  units2::core::Factors const again(canonical);
  check(again == f);
  check(std::string(again) == canonical);
  try {
    units2::core::detail::CheckExprString(text);
  } catch (units2::core::UnitSyntaxError const&) {
    std::abort();  // text that reads as factors must pass the syntax check
  }
  try {
    units2::core::Expr const u(units2::core::ContextGetter(), f);
    units2::core::Expr const v(units2::core::ContextGetter(), again);
    check(u == v && hash_value(u) == hash_value(v) && compare(u, v) == 0);
    std::ostringstream os;
    os << u;
    check(os.str() == canonical);
    if (u.isValid()) (void)units2::core::conversion(u, v, units2::core::ConversionMode::Affine);
  } catch (units2::core::UndefinedUnit const&) {
  } catch (std::overflow_error const&) {
    // A dimension exponent beyond 64 bits is refused when the unit is built.
  }
  return 0;
}
