// Numeric helpers of the foundation: locale-independent number reading, the
// double splitter of fingerprints, positive counts, canonical NaN and infinity.
//
//   double x = dorn_string_to_double("2.5");          // "nan", "-inf" read too
//   auto [hi, lo] = dorn::to_ints(x);                  // IEEE-754 bits, high first
//   dorn::Positive<unsigned long> n(3);                // 0 throws
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// Correctly rounded and independent of the process locale. Reads the decimal
// and hexadecimal-free forms of the number literals, an optional sign, and
// "nan", "nan(...)", "inf", "infinity" in any letter case. Other text throws
// dorn::MessageException ("dorn:numeric", "InvalidNumberText").
double dorn_string_to_double(std::string_view text);
inline double dorn_string_to_double(std::string const& text) {
  return dorn_string_to_double(std::string_view(text));
}
inline double dorn_string_to_double(char const* text) {
  return dorn_string_to_double(std::string_view(text));
}

namespace dorn {

// The high and then the low 32 bits of x's IEEE-754 bit pattern.
inline std::pair<std::int32_t, std::int32_t> to_ints(double x) noexcept {
  std::uint64_t bits;
  static_assert(sizeof bits == sizeof x);
  __builtin_memcpy(&bits, &x, sizeof bits);
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))};
}

template <class T>
class Positive {
 public:
  class NonPositiveValueFound : public std::logic_error {
   public:
    NonPositiveValueFound()
        : std::logic_error("non-positive value found where a positive value was expected.") {}
  };
  explicit Positive(T value) : value_(value) {
    if (!(value > T(0))) throw NonPositiveValueFound();
  }
  T value() const noexcept { return value_; }
  operator T() const noexcept { return value_; }

 private:
  T value_;
};

namespace detail {
template <class T>
T GetNaN() noexcept {
  return std::numeric_limits<T>::quiet_NaN();
}
template <class T>
T GetInf() noexcept {
  return std::numeric_limits<T>::infinity();
}
}  // namespace detail

}  // namespace dorn
