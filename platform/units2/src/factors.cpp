// Exponents, the unit text reader and the canonical unit text.
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "units2/core/unit.hpp"
#include "units2_internal.hpp"

namespace units2::core {

namespace {

// Turns unit text into a map from unit name to rational exponent, and writes such a map back as
// canonical text. The reader walks the text once and keeps one map per open parenthesis; a
// factor's exponent is multiplied by its '^' part and negated after '/' before it joins its group.
// The arithmetic beneath uses checked 64-bit helpers that throw std::overflow_error, which the
// reader turns into a UnitSyntaxError carrying the text. Filling a Factors from text or from a map
// drops zero exponents and refuses a numerator of INT64_MIN, and the writer relies on both.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void overflow() { throw std::overflow_error("units2::core: exponent out of range"); }

// Signed overflow is undefined in C++, so the builtin detects it before a wrapped value can be
// used.
std::int64_t checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

std::int64_t checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

// |v| for every value but the most negative one, which Exponent never holds
// after its checked constructor; the implicit integer constructor may, so guard.
std::int64_t magnitude(std::int64_t v) {
  if (v == kMin) overflow();
  return v < 0 ? -v : v;
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
// Plain ASCII ranges rather than isalpha, whose answer depends on the locale; the UTF-16
// conversion below relies on names being ASCII.
bool is_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The reader keeps an explicit stack of open groups instead of recursing, so
// deeply nested text cannot exhaust the call stack.
class Reader {
 public:
  // Keeps a view, so the text must outlive the reader. The position is not rewound, so one reader
  // serves one read().
  explicit Reader(std::string_view text) : t_(text) {}

  Factors::Map read() {
    // One open parenthesis, or the whole text for the bottom entry. Its divide flag stays put
    // while a nested group is read, so in "kg/(m*s)" the '/' is still there to negate both m and s
    // once the group closes.
    struct Group {
      Factors::Map acc;
      bool divide = false;  // the operator before the next operand was "/"
    };
    std::vector<Group> groups(1);
    skip();
    if (i_ == t_.size()) fail("empty unit text");
    for (;;) {
      skip();
      if (i_ == t_.size()) fail("unexpected end of text");
      char const c = t_[i_];
      if (c == '(') {
        ++i_;
        groups.emplace_back();
        continue;
      }
      Factors::Map term;
      if (is_letter(c)) {
        std::size_t const start = i_;
        while (i_ < t_.size() && is_name_char(t_[i_])) ++i_;
        term.emplace(std::string(t_.substr(start, i_ - start)), Exponent(1));
      } else if (is_digit(c)) {
        std::size_t const start = i_;
        while (i_ < t_.size() && is_digit(t_[i_])) ++i_;
        // Compared as text, so "01" is refused too. A "1" leaves term empty and thus adds no
        // factor, which is how "1/s" begins.
        if (t_.substr(start, i_ - start) != "1") fail("number other than 1", start);
      } else {
        fail_here();
      }
      // After an operand: its exponent, then an operator, a closing
      // parenthesis (which makes the group the next operand) or the end.
      for (;;) {
        skip();
        if (i_ < t_.size() && t_[i_] == '^') {
          ++i_;
          Exponent const e = exponent();
          // Runs before the merge, so a power reaches just this operand: "(m/s)^2" multiplies 1
          // and -1 by 2, giving m^2 and s^-2.
          for (auto& [name, x] : term) x = mul(x, e);
        }
        Group& top = groups.back();
        // The flag covers one operand, since the next operator overwrites it: "m/s*kg" negates s
        // but not kg.
        for (auto& [name, x] : term) accumulate(top.acc, name, top.divide ? neg(x) : x);
        skip();
        if (i_ == t_.size()) {
          if (groups.size() > 1) fail("missing ')'");
          return std::move(groups.front().acc);
        }
        char const op = t_[i_];
        if (op == '*' || op == '/') {
          ++i_;
          groups.back().divide = op == '/';
          break;
        }
        if (op == ')' && groups.size() > 1) {
          ++i_;
          // The closed group becomes an operand of the group around it, so the loop goes round
          // again to look for its '^' and to merge it there. The map has to be moved out before
          // the pop destroys it.
          term = std::move(groups.back().acc);
          groups.pop_back();
          continue;
        }
        fail_here();
      }
    }
  }

 private:
  static bool is_name_char(char c) noexcept { return is_letter(c) || is_digit(c) || c == '_'; }

  void skip() noexcept {
    while (i_ < t_.size() && is_blank(t_[i_])) ++i_;
  }

  [[noreturn]] void fail(std::string const& reason) const {
    throw UnitSyntaxError(std::string(t_), reason);
  }
  // Positions are zero-based inside and reported counting from 1.
  [[noreturn]] void fail(std::string const& reason, std::size_t at) const {
    fail(reason + " at character " + std::to_string(at + 1));
  }
  [[noreturn]] void fail_here() const {
    if (i_ == t_.size()) fail("unexpected end of text");
    fail(std::string("unexpected '") + t_[i_] + "'", i_);
  }

  void accumulate(Factors::Map& acc, std::string const& name, Exponent const& e) {
    auto [it, fresh] = acc.emplace(name, e);
    if (!fresh) it->second = add(it->second, e);
    // Keeps zero exponents out of the map: "m/m" adds 1 and -1, the entry goes, and the result
    // equals the dimensionless unit.
    if (it->second == Exponent(0)) acc.erase(it);
  }

  std::int64_t digits() {
    skip();
    if (i_ == t_.size() || !is_digit(t_[i_])) fail_here();
    std::int64_t v = 0;
    for (; i_ < t_.size() && is_digit(t_[i_]); ++i_) {
      if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, t_[i_] - '0', &v))
        fail("exponent out of range");
    }
    return v;
  }

  std::int64_t signed_digits() {
    skip();
    bool minus = false;
    if (i_ < t_.size() && (t_[i_] == '-' || t_[i_] == '+')) minus = t_[i_++] == '-';
    std::int64_t const v = digits();
    // The negation cannot overflow, because digits() yields 0 to INT64_MAX.
    return minus ? -v : v;
  }

  // A fraction needs parentheses. In "m^1/2" the exponent ends at 1, the '/' is a division, and
  // the 2 then fails as a number other than 1.
  Exponent exponent() {
    skip();
    if (i_ < t_.size() && t_[i_] == '(') {
      ++i_;
      std::int64_t const num = signed_digits();
      std::int64_t den = 1;
      skip();
      if (i_ < t_.size() && t_[i_] == '/') {
        ++i_;
        skip();
        std::size_t const at = i_;
        den = digits();
        if (den == 0) fail("zero denominator in exponent", at);
      }
      skip();
      if (i_ == t_.size() || t_[i_] != ')') fail_here();
      ++i_;
      return Exponent(num, den);
    }
    return Exponent(signed_digits());
  }

  // This and the two wrappers below restate an overflow as a syntax error, so that the caller sees
  // the offending text.
  Exponent add(Exponent const& a, Exponent const& b) const {
    try {
      return detail::add(a, b);
    } catch (std::overflow_error const&) {
      fail("exponent out of range");
    }
  }
  Exponent mul(Exponent const& a, Exponent const& b) const {
    try {
      return detail::mul(a, b);
    } catch (std::overflow_error const&) {
      fail("exponent out of range");
    }
  }
  Exponent neg(Exponent const& a) const {
    try {
      return detail::neg(a);
    } catch (std::overflow_error const&) {
      fail("exponent out of range");
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

void append_factor(std::string& out, std::string const& name, Exponent const& e) {
  out += name;
  if (e == Exponent(1)) return;
  out += '^';
  if (e.isInteger()) {
    out += std::to_string(e.num());
  } else {
    // Without the parentheses the '/' would read back as a division.
    out += '(' + std::to_string(e.num()) + '/' + std::to_string(e.den()) + ')';
  }
}

}  // namespace

Exponent::Exponent(std::int64_t num, std::int64_t den) {
  if (den == 0) throw std::invalid_argument("units2::core::Exponent: zero denominator");
  if (num == kMin || den == kMin) overflow();
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // For 6/-4 the signs move first, giving -6/4; g is 2 and the result -3/2. A zero numerator makes
  // g equal to den, hence 0/1.
  std::int64_t const g = std::gcd(num, den);  // den > 0, so g > 0
  num_ = num / g;
  den_ = den / g;
}

namespace detail {

Exponent add(Exponent const& a, Exponent const& b) {
  // Dividing by the common factor keeps the intermediate products small: 1/6 + 1/4 has g = 2, so
  // the numerator is 1*2 + 1*3 = 5 and the denominator 6*2 = 12.
  std::int64_t const g = std::gcd(a.den(), b.den());
  std::int64_t const num =
      checked_add(checked_mul(a.num(), b.den() / g), checked_mul(b.num(), a.den() / g));
  return Exponent(num, checked_mul(a.den(), b.den() / g));
}

Exponent neg(Exponent const& a) {
  if (a.num() == kMin) overflow();
  return Exponent(-a.num(), a.den());
}

Exponent mul(Exponent const& a, Exponent const& b) {
  // Cross-reduce first so that products of normalised parts overflow only when
  // the result itself does not fit.
  std::int64_t const g1 = std::gcd(magnitude(a.num()), b.den());
  // For 2/3 * 3/4, g1 is 2 and g2 is 3, leaving 1*1 over 1*2, which is 1/2.
  std::int64_t const g2 = std::gcd(magnitude(b.num()), a.den());
  if (g1 == 0 || g2 == 0) return Exponent(0);  // a zero numerator
  return Exponent(checked_mul(a.num() / g1, b.num() / g2), checked_mul(a.den() / g2, b.den() / g1));
}

bool is_unit_name(std::string_view name) noexcept {
  if (name.empty() || !is_letter(name.front())) return false;
  for (char c : name)
    if (!is_letter(c) && !is_digit(c) && c != '_') return false;
  return true;
}

std::string canonical_text(Factors::Map const& map) {
  std::string out;
  std::size_t negatives = 0;
  for (auto const& [name, e] : map) {
    if (e.num() < 0) {
      ++negatives;
      continue;
    }
    if (!out.empty()) out += '*';
    append_factor(out, name, e);
  }
  // push_back rather than assigning "1": GCC 12 at -O3 warns falsely (-Wrestrict) there.
  if (out.empty()) out.push_back('1');
  if (negatives == 0) return out;
  out += '/';
  // A '/' applies to one operand, so "1/A*s" would read back as s/A; two or more negative factors
  // need the group.
  if (negatives > 1) out += '(';
  bool first = true;
  for (auto const& [name, e] : map) {
    if (e.num() >= 0) continue;
    if (!first) out += '*';
    first = false;
    append_factor(out, name, neg(e));
  }
  if (negatives > 1) out += ')';
  return out;
}

}  // namespace detail

UnitSyntaxError::UnitSyntaxError(std::string const& text, std::string const& reason)
    : dorn::MessageException(detail::message("UnitSyntaxError", {text, reason})) {}

Factors::Factors(std::string const& text) : map_(Reader(text).read()) {}

Factors::Factors(Map&& factors) {
  // Checks the whole map before changing it, so a throw leaves the caller's map as it was. A bad
  // name is refused even when its exponent is zero.
  for (auto const& [name, e] : factors) {
    if (!detail::is_unit_name(name)) throw UnitSyntaxError(name, "not a unit name");
    // Only the integer constructor can hold this value, and it has no negation:
    // such a map could never be written as text.
    if (e.num() == kMin) throw UnitSyntaxError(name, "exponent out of range");
  }
  for (auto it = factors.begin(); it != factors.end();)
    it = it->second == Exponent(0) ? factors.erase(it) : std::next(it);
  map_ = std::move(factors);
}

Factors::operator std::string() const { return detail::canonical_text(map_); }

std::ostream& operator<<(std::ostream& os, Factors const& f) {
  std::string const text(f);
  return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

Factors::operator std::u16string() const {
  std::string const text = detail::canonical_text(map_);
  return std::u16string(text.begin(), text.end());  // names are ASCII
}

namespace detail {

std::string CheckExprString(std::string_view text) {
  // Parsed for its exceptions alone; the map is discarded and the caller gets its own spelling
  // back, blanks included.
  Reader(text).read();
  return std::string(text);
}

}  // namespace detail

}  // namespace units2::core
