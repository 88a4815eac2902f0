// The operator table. The rows and the fixities are compile-time constants;
// every other derived table (tokens, printed names, host names, the name map,
// the loosest level) is built once on first use by a function-local static
// and only read afterwards.
#include <data2/core/op.hpp>

#include <array>
#include <bit>
#include <boost/unordered_map.hpp>
#include <cctype>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/never_destroyed.hpp"

namespace data2::core::op {
namespace {

struct Entry {
  char const* name;  // the enumerator, upper case
  char const* zel;   // host-language function; "" for none
  std::string_view format;
  unsigned long precedence;
  unsigned long arity;
};

#define DATA2_CORE_OPERATOR_ENTRY(name, zel, format, precedence, arity) \
  {#name, zel, format, precedence, arity},
constexpr std::array<Entry, count> kTable{{DATA2_CORE_OPERATOR_TABLE(DATA2_CORE_OPERATOR_ENTRY)}};
#undef DATA2_CORE_OPERATOR_ENTRY

// A slot is '%' and one decimal digit.
constexpr bool slot_at(std::string_view f, std::size_t i) noexcept {
  return i + 1 < f.size() && f[i] == '%' && f[i + 1] >= '0' && f[i + 1] <= '9';
}

// The slots of a template, counted once per distinct digit.
constexpr unsigned long slot_count(std::string_view f) noexcept {
  unsigned seen = 0;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (slot_at(f, i)) seen |= 1u << (f[i + 1] - '0');
  return static_cast<unsigned long>(std::popcount(seen));
}

// Where the literal text stands: between slots at both ends (infix), before
// a slot that ends the template (prefix), or after one that starts it (postfix).
constexpr Fixity fixity_of(std::string_view f) noexcept {
  bool const first = slot_at(f, 0);
  bool const last = f.size() >= 2 && slot_at(f, f.size() - 2);
  return first && last ? Fixity::INFIX : first ? Fixity::POSTFIX : Fixity::PREFIX;
}

// Every template has a slot per operand, and one operand exactly when its
// token is prefix or postfix; a template without a slot at either end (a
// bracketing form) would have no fixity and fails to compile.
static_assert([] {
  for (Entry const& e : kTable) {
    bool const first = slot_at(e.format, 0);
    bool const last = e.format.size() >= 2 && slot_at(e.format, e.format.size() - 2);
    bool const infix = fixity_of(e.format) == Fixity::INFIX;
    if (slot_count(e.format) != e.arity || !(first || last) || infix != (e.arity > 1)) return false;
  }
  return true;
}());

constexpr std::array<Fixity, count> kFixities = [] {
  std::array<Fixity, count> t{};
  for (std::size_t i = 0; i < kTable.size(); ++i) t[i] = fixity_of(kTable[i].format);
  return t;
}();

std::size_t checked(Id id) {
  if (static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(count))
    throw std::out_of_range("op::Id " + std::to_string(static_cast<std::int32_t>(id)) +
                            " is out of range: there are " + std::to_string(count) + " operators");
  return static_cast<std::size_t>(id);
}

bool is_break(char c) {
  auto u = static_cast<unsigned char>(c);
  return std::isspace(u) != 0 || std::isdigit(u) != 0 || c == '%';
}

// The token is the first run of characters that are neither white space,
// digits nor '%'.
std::string token_of(std::string_view f) {
  std::size_t b = 0;
  while (b < f.size() && is_break(f[b])) ++b;
  std::size_t e = b;
  while (e < f.size() && !is_break(f[e])) ++e;
  return std::string(f.substr(b, e - b));
}

template <class F>
auto per_operator(F make) {
  std::array<decltype(make(kTable[0])), count> out{};
  for (std::size_t i = 0; i < kTable.size(); ++i) out[i] = make(kTable[i]);
  return out;
}

std::array<std::string, count> const& formats() {
  static detail::NeverDestroyed const t{
      per_operator([](Entry const& e) { return std::string(e.format); })};
  return *t;
}

std::array<std::string, count> const& texts() {
  static detail::NeverDestroyed const t{
      per_operator([](Entry const& e) { return token_of(e.format); })};
  return *t;
}

std::array<std::string, count> const& names() {
  static detail::NeverDestroyed const t{
      per_operator([](Entry const& e) { return dorn::lower(e.name); })};
  return *t;
}

std::array<boost::optional<dorn::ZelId>, count> const& zel_names() {
  static detail::NeverDestroyed const t{per_operator([](Entry const& e) {
    std::string_view z(e.zel);
    return z.empty() ? boost::optional<dorn::ZelId>()
                     : boost::optional<dorn::ZelId>(dorn::detail::ZelIdCheck{}(z.data(), z.size()));
  })};
  return *t;
}

boost::unordered_map<std::string, Id> const& name_map() {
  static detail::NeverDestroyed const m{[] {
    boost::unordered_map<std::string, Id> r;
    auto const& n = names();
    for (std::int32_t i = 0; i < count; ++i) r.emplace(n[static_cast<std::size_t>(i)], Id(i));
    return r;
  }()};
  return *m;
}

}  // namespace

unsigned long arity(Id id) { return kTable[checked(id)].arity; }

unsigned long precedence(Id id) { return kTable[checked(id)].precedence; }

Fixity fixity(Id id) { return kFixities[checked(id)]; }

unsigned long max_precedence() {
  static unsigned long const m = [] {
    unsigned long r = 0;
    for (auto const& e : kTable) r = e.precedence > r ? e.precedence : r;
    return r + 1;
  }();
  return m;
}

boost::optional<dorn::ZelId> const& zel_name(Id id) { return zel_names()[checked(id)]; }

std::string const& format(Id id) { return formats()[checked(id)]; }

std::string const& text(Id id) { return texts()[checked(id)]; }

std::ostream& operator<<(std::ostream& os, Id const& id) { return os << names()[checked(id)]; }

std::istream& operator>>(std::istream& is, Id& id) {
  auto const& m = name_map();
  std::string word;
  is >> word;
  auto it = m.find(word);
  id = it == m.end() ? Id(-1) : it->second;
  return is;
}

}  // namespace data2::core::op
