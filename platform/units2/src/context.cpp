// The built-in unit table and the default context.
#include <initializer_list>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "units2/core/unit.hpp"
#include "units2_internal.hpp"

namespace units2::core {

namespace {

struct Entry {
  UnitDefinition def;
  bool prefixable;  // takes the SI prefixes
};

// Exponents of (length, mass, time, current, temperature, amount, luminosity, angle).
Dimension dim(std::initializer_list<std::int64_t> e) {
  Dimension d{};
  std::size_t k = 0;
  for (std::int64_t x : e) d[k++] = Exponent(x);
  return d;
}

std::map<std::string, Entry, std::less<>> const& table() {
  // Never destroyed: lookups from other objects' destructors during exit still work.
  static auto const& t = *new std::map<std::string, Entry, std::less<>>([] {
    constexpr long double pi = std::numbers::pi_v<long double>;
    auto const length = dim({1});
    auto const mass = dim({0, 1});
    auto const time = dim({0, 0, 1});
    auto const temperature = dim({0, 0, 0, 0, 1});
    auto const angle = dim({0, 0, 0, 0, 0, 0, 0, 1});
    auto const si = [](Dimension d) { return Entry{{d, 1, 0}, true}; };
    auto const other = [](Dimension d, long double scale, long double offset = 0) {
      return Entry{{d, scale, offset}, false};
    };
    std::map<std::string, Entry, std::less<>> m;
    // Base units. The gram takes the prefixes; the kilogram is the base itself.
    m.emplace("m", si(length));
    m.emplace("kg", other(mass, 1));
    m.emplace("g", Entry{{mass, 1e-3L, 0}, true});
    m.emplace("s", si(time));
    m.emplace("A", si(dim({0, 0, 0, 1})));
    m.emplace("K", si(temperature));
    m.emplace("mol", si(dim({0, 0, 0, 0, 0, 1})));
    m.emplace("cd", si(dim({0, 0, 0, 0, 0, 0, 1})));
    m.emplace("rad", si(angle));
    // Derived units:                L   M   T   I
    m.emplace("N", si(dim({1, 1, -2})));
    m.emplace("Pa", si(dim({-1, 1, -2})));
    m.emplace("J", si(dim({2, 1, -2})));
    m.emplace("W", si(dim({2, 1, -3})));
    m.emplace("C", si(dim({0, 0, 1, 1})));
    m.emplace("V", si(dim({2, 1, -3, -1})));
    m.emplace("F", si(dim({-2, -1, 4, 2})));
    m.emplace("ohm", si(dim({2, 1, -3, -2})));
    m.emplace("S", si(dim({-2, -1, 3, 2})));
    m.emplace("Wb", si(dim({2, 1, -2, -1})));
    m.emplace("T", si(dim({0, 1, -2, -1})));
    m.emplace("H", si(dim({2, 1, -2, -2})));
    m.emplace("Hz", si(dim({0, 0, -1})));
    m.emplace("Bq", si(dim({0, 0, -1})));
    m.emplace("Gy", si(dim({2, 0, -2})));
    m.emplace("Sv", si(dim({2, 0, -2})));
    m.emplace("kat", si(dim({0, 0, -1, 0, 0, 1})));
    // Solid angle counts in squared plane angle, like rad itself.
    m.emplace("sr", si(dim({0, 0, 0, 0, 0, 0, 0, 2})));
    m.emplace("lm", si(dim({0, 0, 0, 0, 0, 0, 1, 2})));
    m.emplace("lx", si(dim({-2, 0, 0, 0, 0, 0, 1, 2})));
    m.emplace("L", Entry{{dim({3}), 1e-3L, 0}, true});
    // Units outside the SI.
    m.emplace("min", other(time, 60));
    m.emplace("h", other(time, 3600));
    m.emplace("d", other(time, 86400));
    m.emplace("deg", other(angle, pi / 180));
    m.emplace("rpm", other(dim({0, 0, -1, 0, 0, 0, 0, 1}), 2 * pi / 60));
    m.emplace("bar", other(dim({-1, 1, -2}), 1e5L));
    // Temperatures: degC and degF are affine; their zero in kelvin is the offset.
    m.emplace("degC", other(temperature, 1, 273.15L));
    m.emplace("degF", other(temperature, 5.0L / 9.0L, 459.67L * 5.0L / 9.0L));
    m.emplace("R", other(temperature, 5.0L / 9.0L));
    return m;
  }());
  return t;
}

// One power of ten per prefix; a negative power divides, so that every prefix
// scale is the correctly rounded value of 10^p.
struct Prefix {
  char symbol;
  int power;
};
constexpr Prefix kPrefixes[] = {{'p', -12}, {'n', -9}, {'u', -6}, {'m', -3}, {'c', -2},
                                {'d', -1},  {'k', 3},  {'M', 6},  {'G', 9},  {'T', 12}};

long double apply_prefix(long double scale, int power) {
  long double p = 1;
  for (int i = 0; i < (power < 0 ? -power : power); ++i) p *= 10;
  return power < 0 ? scale / p : scale * p;
}

}  // namespace

ContextGetter::~ContextGetter() = default;

std::optional<UnitDefinition> ContextGetter::lookup(UnitId const& name) const {
  auto const& t = table();
  if (auto it = t.find(name); it != t.end()) return it->second.def;
  if (name.size() < 2) return std::nullopt;
  for (Prefix const& p : kPrefixes) {
    if (p.symbol != name.front()) continue;
    auto it = t.find(std::string_view(name).substr(1));
    if (it == t.end() || !it->second.prefixable) return std::nullopt;
    UnitDefinition def = it->second.def;
    def.scale = apply_prefix(def.scale, p.power);
    return def;
  }
  return std::nullopt;
}

UndefinedUnit::UndefinedUnit(UnitId const& name)
    : dorn::MessageException(detail::message("UndefinedUnit", {name})) {}

}  // namespace units2::core
