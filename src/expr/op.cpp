// The operator table. Every derived table (tokens, printed names, host names,
// the name map, the loosest level) is built once on first use by a
// function-local static and only read afterwards.
#include <data2/core/op.hpp>

#include <array>
#include <boost/unordered_map.hpp>
#include <cctype>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace data2::core::op {
namespace {

struct Entry {
  char const* name;  // the enumerator, upper case
  char const* zel;   // host-language function; "" for none
  char const* format;
  unsigned long precedence;
  unsigned long arity;
};

// Indexed by Id; the order must follow the enumeration.
constexpr std::array<Entry, count> kTable{{
    {"POWER", "mpower", "%0^%1", 1, 2},
    {"DOTPOWER", "power", "%0.^%1", 1, 2},
    {"TRANS", "ctranspose", "%0'", 1, 1},
    {"DOTTRANS", "transpose", "%0.'", 1, 1},
    {"NOT", "not", "~%0", 2, 1},
    {"UPLUS", "uplus", "+%0", 2, 1},
    {"UMINUS", "uminus", "-%0", 2, 1},
    {"MUL", "mtimes", "%0 * %1", 3, 2},
    {"DOTMUL", "times", "%0 .* %1", 3, 2},
    {"DIV", "mrdivide", "%0 / %1", 3, 2},
    {"DOTDIV", "rdivide", "%0 ./ %1", 3, 2},
    {"RDIV", "mldivide", "%0 \\ %1", 3, 2},
    {"DOTRDIV", "ldivide", "%0 .\\ %1", 3, 2},
    {"ADD", "plus", "%0 + %1", 4, 2},
    {"SUB", "minus", "%0 - %1", 4, 2},
    {"COLON3", "colon", "%0:%1:%2", 5, 3},
    {"COLON2", "colon", "%0:%1", 5, 2},
    {"LT", "lt", "%0 < %1", 6, 2},
    {"LE", "le", "%0 <= %1", 6, 2},
    {"GT", "gt", "%0 > %1", 6, 2},
    {"GE", "ge", "%0 >= %1", 6, 2},
    {"EQ", "eq", "%0 == %1", 6, 2},
    {"NE", "ne", "%0 ~= %1", 6, 2},
    {"AND", "and", "%0 & %1", 7, 2},
    {"OR", "or", "%0 | %1", 8, 2},
    {"ANDAND", "", "%0 && %1", 9, 2},
    {"OROR", "", "%0 || %1", 10, 2},
}};

std::size_t checked(Id id) {
  if (static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(count))
    throw std::out_of_range("op::Id out of range");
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
  static auto const t = per_operator([](Entry const& e) { return std::string(e.format); });
  return t;
}

std::array<std::string, count> const& texts() {
  static auto const t = per_operator([](Entry const& e) { return token_of(e.format); });
  return t;
}

std::array<std::string, count> const& names() {
  static auto const t = per_operator([](Entry const& e) { return dorn::lower(e.name); });
  return t;
}

std::array<boost::optional<dorn::ZelId>, count> const& zel_names() {
  static auto const t = per_operator([](Entry const& e) {
    std::string_view z(e.zel);
    return z.empty() ? boost::optional<dorn::ZelId>()
                     : boost::optional<dorn::ZelId>(dorn::detail::ZelIdCheck{}(z.data(), z.size()));
  });
  return t;
}

boost::unordered_map<std::string, Id> const& name_map() {
  static auto const m = [] {
    boost::unordered_map<std::string, Id> r;
    auto const& n = names();
    for (std::int32_t i = 0; i < count; ++i) r.emplace(n[static_cast<std::size_t>(i)], Id(i));
    return r;
  }();
  return m;
}

}  // namespace

unsigned long arity(Id id) { return kTable[checked(id)].arity; }

unsigned long precedence(Id id) { return kTable[checked(id)].precedence; }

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
