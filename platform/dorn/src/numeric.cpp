// Reading number texts: one std::from_chars call on the common path (correctly
// rounded, no locale, no allocation); the rare forms it does not take whole
// ("+" sign, "nan(...)" with any payload, overflow and underflow) are handled
// after it fails.

#include <dorn/message.hpp>
#include <dorn/numeric.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

[[noreturn]] void invalid(std::string_view text) {
  resource_core::BaseMsgID id("dorn:numeric", "InvalidNumberText");
  id.addArgument(std::string(text));
  throw dorn::MessageException(dorn::Message(std::move(id)));
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The text (sign already taken off) is a whole decimal literal whose value
// from_chars found out of range: it overflows when its leading significant
// digit sits at or above the units place once the exponent is applied, and
// underflows otherwise (the two cases are hundreds of decades apart).
bool overflows(char const* p, char const* end) noexcept {
  long long lead = 0;  // decimal exponent of the leading nonzero digit
  bool seen = false;
  long long place = 0;
  char const* q = p;
  while (q != end && is_digit(*q)) ++q;
  long long const intDigits = q - p;
  for (char const* d = p; d != q; ++d, ++place)
    if (!seen && *d != '0') seen = true, lead = intDigits - 1 - place;
  if (q != end && *q == '.') {
    ++q;
    for (long long j = 1; q != end && is_digit(*q); ++q, ++j)
      if (!seen && *q != '0') seen = true, lead = -j;
  }
  long long exponent = 0;
  if (q != end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q != end && is_digit(*q); ++q)
      exponent = std::min<long long>(exponent * 10 + (*q - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  return seen && lead + exponent >= 0;
}

// "nan(" any characters up to a final ")".
bool is_nan_payload(char const* p, char const* end) noexcept {
  if (end - p < 5) return false;
  char const n[] = "nan";
  for (int i = 0; i < 3; ++i)
    if ((p[i] | 0x20) != n[i]) return false;
  p += 3;
  return *p == '(' && std::find(p + 1, end, ')') == end - 1;
}

}  // namespace

double dorn_string_to_double(std::string_view text) {
  char const* first = text.data();
  char const* const last = first + text.size();
  double value;
  auto const r = std::from_chars(first, last, value);
  if (r.ec == std::errc() && r.ptr == last) return value;

  // The rare forms.
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  if (first == last || *first == '+' || *first == '-') invalid(text);
  auto const s = std::from_chars(first, last, value);
  if (s.ptr == last) {
    if (s.ec == std::errc()) return negative ? -value : value;
    if (s.ec == std::errc::result_out_of_range) {
      value = overflows(first, last) ? std::numeric_limits<double>::infinity() : 0.0;
      return negative ? -value : value;
    }
  }
  if (is_nan_payload(first, last)) {
    value = std::numeric_limits<double>::quiet_NaN();
    return negative ? -value : value;
  }
  invalid(text);
}
