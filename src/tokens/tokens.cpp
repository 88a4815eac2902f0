// Value tokens: the protocol of one token and the token list of a value.
#include <data2/core/tokens.hpp>

#include <lang/core/type.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace data2::core {

namespace {

void check_index(std::uint64_t index, char const* what) {
  if (index > ValueToken::kNumeric) throw std::logic_error(what);
}

}  // namespace

ValueToken::ValueToken(ValueToken const& o) : index_(o.index_), text_(o.text_), hash_(o.hash_) {
  check_index(o.index_, "bad visit");
}

ValueToken::ValueToken(ValueToken&& o) : index_(o.index_), hash_(o.hash_) {
  check_index(o.index_, "bad visit");
  text_ = std::move(o.text_);
  o.hash_.reset();  // the source's text is gone; its cache must not outlive it
}

std::uint64_t ValueToken::content_hash() const {
  return hash_.get_or([&] { return combine(0, hash_bytes(text_.data(), text_.size())); });
}

std::uint8_t compare(ValueToken const& a, ValueToken const& b) {
  check_index(a.id(), "invalid visit");
  check_index(b.id(), "invalid visit");
  if (a.id() != b.id()) return a.id() < b.id() ? 1 : 2;
  std::string const& x = a.text();
  std::string const& y = b.text();
  std::size_t const n = std::min(x.size(), y.size());
  if (int const c = n ? std::memcmp(x.data(), y.data(), n) : 0) return c < 0 ? 1 : 2;
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? 1 : 2;
}

bool operator==(ValueToken const& a, ValueToken const& b) {
  check_index(a.id(), "invalid visit");
  check_index(b.id(), "invalid visit");
  if (a.id() != b.id()) return false;
  if (a.content_hash() != b.content_hash()) return false;
  return a.text_ == b.text_;
}

std::uint64_t hash_value(ValueToken const& t) {
  check_index(t.id(), "invalid visit");
  return combine(t.content_hash(), t.id());
}

void incorporate_data(Sink& sink, ValueToken const& t) {
  check_index(t.id(), "invalid visit");
  put_u64(sink, t.id());
  put_bytes(sink, t.text());
}

void strip_annotation_inplace(ValueToken& t) {
  check_index(t.id(), "invalid visit");
  t.hash_.reset();
}

bool equal_ignore_annotation(ValueToken const& a, ValueToken const& b) {
  check_index(a.id(), "invalid visit");
  check_index(b.id(), "invalid visit");
  return a.id() == b.id() && a.text() == b.text();
}

std::string as_zel(ValueToken const& t) {
  check_index(t.id(), "invalid visit");
  if (t.is_numeric()) return t.text();
  std::string s;
  s.reserve(t.text().size() + 2);
  s += '\'';
  s += t.text();
  s += '\'';
  return s;
}

std::ostream& operator<<(std::ostream& os, ValueToken const& t) {
  check_index(t.id(), "invalid visit");
  if (t.is_numeric()) return os << t.text();
  return os << '\'' << t.text() << '\'';
}

// ------------------------------------------------------------ token list

namespace {

namespace lt = lang::core::type;

// The element type names as the array library writes them, once per process.
std::string const& type_name(lt::Id id) {
  static std::array<std::string, lt::count> const names = [] {
    std::array<std::string, lt::count> n;
    for (int i = 0; i < lt::count; ++i) {
      std::ostringstream os;
      os << static_cast<lt::Id>(i);
      n[i] = os.str();
    }
    return n;
  }();
  if (!lt::is_valid(id)) throw std::logic_error("invalid visit");
  return names[id];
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
  data.visit([&](auto const& array) {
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
  });
  tokens.emplace_back(StringValueToken(unit_text_bytes(v.unit())));
  return tokens;
}

}  // namespace data2::core
