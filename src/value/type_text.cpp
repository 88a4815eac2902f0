#include <data2/core/type_text.hpp>

#include <boost/lexical_cast.hpp>
#include <lang/core/array.hpp>
#include <lang/core/type.hpp>

#include <cctype>
#include <limits>
#include <vector>

#include "core/never_destroyed.hpp"

namespace data2::core {

namespace lc = lang::core;

TypeParser::InvalidTypeString::InvalidTypeString()
    : std::logic_error("TypeParser:InvalidTypeString") {}

TypeParser::InvalidTypeString::InvalidTypeString(std::string text, std::size_t position)
    : std::logic_error("TypeParser:InvalidTypeString"),
      text_(std::make_shared<std::string const>(std::move(text))),
      position_(position) {}

std::string const& TypeParser::InvalidTypeString::text() const noexcept {
  static detail::NeverDestroyed<std::string> const none;
  return text_ ? *text_ : *none;
}

namespace {

// A cursor over the text; every expectation that fails throws.
class Reader {
 public:
  explicit Reader(std::string const& text)
      : b_(text.data()), p_(text.data()), e_(text.data() + text.size()) {}

  // Refuses the text, at the current position or at `at`.
  [[noreturn]] void fail() const { fail(p_); }
  [[noreturn]] void fail(char const* at) const {
    throw TypeParser::InvalidTypeString(std::string(b_, e_), static_cast<std::size_t>(at - b_));
  }
  char const* here() const noexcept { return p_; }

  void blanks() noexcept {
    while (p_ != e_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
  }
  bool at(char c) const noexcept { return p_ != e_ && *p_ == c; }
  void expect(char c) {
    if (!at(c)) fail();
    ++p_;
  }
  std::string letters() {
    char const* b = p_;
    while (p_ != e_ && std::isalpha(static_cast<unsigned char>(*p_))) ++p_;
    return std::string(b, p_);
  }
  // One or more decimal digits. An extent beyond 64 bits is refused rather
  // than wrapped into some other size.
  unsigned long dimension() {
    if (p_ == e_ || !std::isdigit(static_cast<unsigned char>(*p_))) fail();
    constexpr unsigned long max = std::numeric_limits<unsigned long>::max();
    char const* const start = p_;
    unsigned long v = 0;
    for (; p_ != e_ && std::isdigit(static_cast<unsigned char>(*p_)); ++p_) {
      unsigned const d = static_cast<unsigned>(*p_ - '0');
      if (v > (max - d) / 10) fail(start);
      v = v * 10 + d;
    }
    return v;
  }
  // Everything up to the next single quote, which is consumed.
  std::string quoted_rest() {
    char const* b = p_;
    while (p_ != e_ && *p_ != '\'') ++p_;
    if (p_ == e_) fail();
    std::string s(b, p_);
    ++p_;
    return s;
  }
  bool done() const noexcept { return p_ == e_; }

 private:
  char const* b_;
  char const* p_;
  char const* e_;
};

}  // namespace

Type TypeParser::operator()(std::string const& text) const {
  Reader r(text);
  r.blanks();
  r.expect('<');
  r.expect('<');
  r.blanks();
  // The element-type reader decides, as a lexical cast would: the whole name
  // must be read, and a word naming no type gives NONE.
  char const* const name = r.here();
  lc::type::Id const id = boost::lexical_cast<lc::type::Id>(r.letters());
  if (id == lc::type::NONE) r.fail(name);
  r.blanks();
  r.expect(',');
  r.blanks();
  r.expect('<');
  r.blanks();
  std::vector<unsigned long> dims;
  for (;;) {
    dims.push_back(r.dimension());
    r.blanks();
    if (r.at('>')) {
      r.expect('>');
      break;
    }
    r.expect(',');
    r.blanks();
  }
  r.blanks();
  r.expect(',');
  r.blanks();
  r.expect('\'');
  std::string const unitText = r.quoted_rest();
  r.blanks();
  r.expect('>');
  r.expect('>');
  r.blanks();
  if (!r.done()) r.fail();
  units2::core::Expr const unit(*this, units2::core::Factors(unitText));
  return Type(lc::ArrayType(id, lc::ArraySize(dims.data(), dims.size())), unit);
}

}  // namespace data2::core
