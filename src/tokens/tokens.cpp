// Value tokens: the protocol of one token and the token list of a value.
#include <data2/core/tokens.hpp>

#include "core/never_destroyed.hpp"
#include "core/teardown.hpp"

#include <lang/core/type.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace data2::core {

namespace detail {

// Texts order as memcmp does, a proper prefix first; the content hash is
// combine(0, range of the bytes), cached in the token.
std::uint8_t leaf_cmp(Ref<std::string const> a, Ref<std::string const> b) noexcept {
  return compare_unsigned(a.v->data(), a.v->size(), b.v->data(), b.v->size());
}
bool leaf_eq(Ref<std::string const> a, Ref<std::string const> b) noexcept { return *a.v == *b.v; }
bool leaf_eia(Ref<std::string const> a, Ref<std::string const> b) noexcept { return *a.v == *b.v; }
std::uint64_t leaf_hash(Ref<std::string const> a) noexcept {
  return hash_bytes(a.v->data(), a.v->size());
}
void leaf_fp(Sink& sink, Ref<std::string const> a) { put_bytes(sink, *a.v); }
void leaf_strip(Ref<std::string>) noexcept {}

template <>
struct Fields<TokenText> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(TokenText const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x.text_));
  }
};
template <>
struct Fields<StringValueToken> : Fields<TokenText> {};
template <>
struct Fields<NumericValueToken> : Fields<TokenText> {};

}  // namespace detail

std::string const& ValueToken::text() const {
  return visit([](detail::TokenText const& t) -> std::string const& { return t.text(); }, *this);
}

D2_NODE_PROTOCOL(ValueToken)

std::string as_zel(ValueToken const& t) {
  if (t.is_numeric()) return t.text();
  std::string s;
  s.reserve(t.text().size() + 2);
  s += '\'';
  s += t.text();
  s += '\'';
  return s;
}

std::ostream& operator<<(std::ostream& os, ValueToken const& t) {
  if (t.is_numeric()) return os << t.text();
  return os << '\'' << t.text() << '\'';
}

// ------------------------------------------------------------ token list

namespace {

namespace lt = lang::core::type;

// The element type names as the array library writes them, once per process.
std::string const& type_name(lt::Id id) {
  static detail::NeverDestroyed const names{[] {
    std::array<std::string, lt::count> n;
    for (int i = 0; i < lt::count; ++i) {
      std::ostringstream os;
      os << static_cast<lt::Id>(i);
      n[i] = os.str();
    }
    return n;
  }()};
  if (!lt::is_valid(id)) throw std::logic_error("invalid visit");
  return (*names)[id];
}

NumericValueToken number(char const* first, char const* last) {
  return NumericValueToken(std::string(first, last));
}

// Integers in the classic form, plain digits with a leading "-" when
// negative, whatever the process locale: in printed expression text a grouped
// "1.234.567" would not parse as one number, and "1.000" would read as a double.
template <class I>
NumericValueToken integer(I v) {
  char buf[24];
  auto const r = std::to_chars(buf, buf + sizeof buf, v);
  return number(buf, r.ptr);
}

// "%.17g" of the classic locale: to_chars with a precision writes what printf
// writes in the C locale. Independent of the process locale on purpose: a
// decimal comma would split the number into two arguments of the printed call.
NumericValueToken format_double(double x) {
  char buf[32];
  char* p = buf;
  if (std::isnan(x) || std::isinf(x)) {
    if (std::signbit(x)) *p++ = '-';
    std::memcpy(p, std::isnan(x) ? "nan" : "inf", 3);
    return number(buf, p + 3);
  }
  auto const r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
  return number(buf, r.ptr);
}

}  // namespace

std::vector<ValueToken> value_to_value_tokens(Value const& v) {
  ValueData const& data = v.data();
  lang::core::ArraySize const& size = data.size();

  std::vector<ValueToken> tokens;
  tokens.reserve(size.size() + size.numElements() + 3);
  tokens.emplace_back(StringValueToken(type_name(data.id())));
  tokens.emplace_back(integer(static_cast<unsigned long>(size.size())));
  for (unsigned long n : size) tokens.emplace_back(integer(n));
  visit(
      [&](auto const& array) {
        using T = typename std::decay_t<decltype(array)>::value_type;
        for (T const& x : array) {
          if constexpr (std::is_same_v<T, bool>) {
            tokens.emplace_back(NumericValueToken(x ? "1" : "0"));
          } else if constexpr (std::is_same_v<T, double>) {
            tokens.emplace_back(format_double(x));
          } else {
            tokens.emplace_back(integer(x));
          }
        }
      },
      data);
  tokens.emplace_back(StringValueToken(unit_text_bytes(v.unit())));
  return tokens;
}

}  // namespace data2::core
