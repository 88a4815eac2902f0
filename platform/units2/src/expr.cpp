// Resolved units, their identity operations, and conversions between them.
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "units2/core/unit.hpp"
#include "units2_internal.hpp"

namespace units2::core {

struct Expr::Rec {
  Info info;
  std::string reason;  // why the unit is not valid; empty when it is
  Dimension dimension{};
  long double scale = 1;
  long double offset = 0;  // the zero of a valid affine unit, in base units
  std::uint64_t hash = 0;
};

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) noexcept {
  // A splitmix finaliser of v folded into h; only needs to be deterministic.
  v += 0x9e3779b97f4a7c15ULL;
  v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
  v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
  v ^= v >> 31;
  return (h ^ v) * 0x100000001b3ULL + (h >> 7);
}

std::uint64_t hash_factors(Factors::Map const& map) noexcept {
  std::uint64_t h = 0;
  for (auto const& [name, e] : map) {
    std::uint64_t n = 0xcbf29ce484222325ULL;
    for (unsigned char c : name) n = (n ^ c) * 0x100000001b3ULL;
    h = mix(h, n);
    h = mix(h, static_cast<std::uint64_t>(e.num()));
    h = mix(h, static_cast<std::uint64_t>(e.den()));
  }
  return h;
}

long double power(long double x, Exponent const& e) {
  if (e == Exponent(1)) return x;
  return std::pow(x, static_cast<long double>(e.num()) / static_cast<long double>(e.den()));
}

__extension__ typedef __int128 Wide;  // exact products of two 64-bit parts

template <class U>
void put(std::function<void(char const*, unsigned long)>& sink, U v) {
  char b[sizeof(U)];
  for (std::size_t i = 0; i < sizeof(U); ++i)
    b[i] = static_cast<char>(static_cast<unsigned char>(v >> (8 * (sizeof(U) - 1 - i))));
  sink(b, sizeof b);
}

}  // namespace

Expr::Expr() {
  // Shared by every default unit; never destroyed, so that units made during exit still work.
  static Expr const& one = *new Expr(ContextGetter(), Factors());
  rec_ = one.rec_;
}

Expr::Expr(ContextGetter const& context, Factors const& factors) {
  auto rec = std::make_shared<Rec>();
  rec->info.factors_ = factors;
  auto const& map = factors.map();
  bool affine = false;
  std::string affineName;
  Exponent affineExponent;
  std::optional<UnitDefinition> def;
  for (auto const& [name, e] : map) {
    def = context.lookup(name);
    if (!def) throw UndefinedUnit(name);
    try {
      for (std::size_t k = 0; k < kBaseCount; ++k)
        rec->dimension[k] = detail::add(rec->dimension[k], detail::mul(def->dimension[k], e));
    } catch (std::overflow_error const&) {
      throw std::overflow_error("units2::core::Expr: a dimension exponent of the unit '" +
                                std::string(factors) + "' leaves the 64-bit range");
    }
    rec->scale *= power(def->scale, e);
    if (def->affine() && !affine) {
      affineName = name;
      affineExponent = e;
      rec->offset = def->offset;
      affine = true;
    }
  }
  if (affine) {
    // An offset only means something for the bare affine unit.
    if (map.size() > 1) {
      rec->reason = "the affine unit " + affineName + " is combined with other units";
    } else if (!(affineExponent == Exponent(1))) {
      rec->reason = "the affine unit " + affineName + " is raised to a power other than 1";
    }
    if (!rec->reason.empty()) rec->offset = 0;
  }
  rec->hash = hash_factors(map);
  rec_ = std::move(rec);
}

bool Expr::isValid() const noexcept { return rec_->reason.empty(); }

Info const& Expr::info() const noexcept { return rec_->info; }

dorn::Message Expr::invalidMessage() const {
  if (isValid()) return dorn::Message(resource_core::BaseMsgID());
  return detail::message("InvalidUnit", {std::string(info().factors()), rec_->reason});
}

bool operator==(Expr const& a, Expr const& b) noexcept {
  return a.rec_ == b.rec_ ||
         (a.rec_->hash == b.rec_->hash && a.info().factors() == b.info().factors());
}

std::uint8_t compare(Expr const& a, Expr const& b) noexcept {
  auto const& x = a.info().factors().map();
  auto const& y = b.info().factors().map();
  auto i = x.begin();
  auto j = y.begin();
  for (; i != x.end() && j != y.end(); ++i, ++j) {
    if (int c = i->first.compare(j->first); c != 0) return c < 0 ? 1 : 2;
    // Exponents by value: cross-multiplied in 128 bits, denominators being positive.
    Wide const l = static_cast<Wide>(i->second.num()) * j->second.den();
    Wide const r = static_cast<Wide>(j->second.num()) * i->second.den();
    if (l != r) return l < r ? 1 : 2;
  }
  if (i == x.end()) return j == y.end() ? 0 : 1;
  return 2;
}

std::uint64_t hash_value(Expr const& e) noexcept { return e.rec_->hash; }

void incorporate_data(std::function<void(char const*, unsigned long)>& sink, Expr const& e) {
  auto const& map = e.info().factors().map();
  put(sink, static_cast<std::uint32_t>(map.size()));
  for (auto const& [name, x] : map) {
    put(sink, static_cast<std::uint32_t>(name.size()));
    sink(name.data(), name.size());
    put(sink, static_cast<std::uint64_t>(x.num()));
    put(sink, static_cast<std::uint64_t>(x.den()));
  }
}

// Written unformatted: the caller's locale, fill and width do not reach the
// unit text, and its formatting state is left as it was.
std::ostream& operator<<(std::ostream& os, Expr const& e) {
  std::string const text(e.info().factors());
  return os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

IncompatibleUnits::IncompatibleUnits(Expr const& from, Expr const& to)
    : dorn::MessageException(detail::message(
          "IncompatibleUnits",
          {std::string(from.info().factors()), std::string(to.info().factors())})) {}

InvalidUnit::InvalidUnit(Expr const& unit) : dorn::MessageException(unit.invalidMessage()) {}

Conversion conversion(Expr const& from, Expr const& to, ConversionMode mode) {
  if (mode != ConversionMode::Linear && mode != ConversionMode::Affine)
    throw std::invalid_argument("units2::core::conversion: unknown conversion mode " +
                                std::to_string(static_cast<std::int32_t>(mode)));
  if (!from.isValid()) throw InvalidUnit(from);
  if (!to.isValid()) throw InvalidUnit(to);
  Expr::Rec const& f = *from.rec_;
  Expr::Rec const& t = *to.rec_;
  if (f.dimension != t.dimension) throw IncompatibleUnits(from, to);
  // Equal units convert exactly, even where their scales leave the range of
  // long double (nm^812).
  if (from == to) return Conversion{};
  // y = (x * sf + of - ot) / st, computed in extended precision and rounded
  // once to double.
  long double const a = f.scale / t.scale;
  long double const b = mode == ConversionMode::Affine ? (f.offset - t.offset) / t.scale : 0.0L;
  Conversion c;
  c.a_ = static_cast<double>(a);
  c.b_ = static_cast<double>(b);
  if (!std::isfinite(c.a_) || c.a_ == 0 || !std::isfinite(c.b_))
    throw std::range_error("units2::core::conversion: conversion factor out of range between " +
                           std::string(from.info().factors()) + " and " +
                           std::string(to.info().factors()));
  if (c.b_ == 0) {
    c.b_ = 0;  // no -0 offsets
    c.form_ = c.a_ == 1 ? Conversion::Form::Identity : Conversion::Form::Scale;
  } else {
    c.form_ = c.a_ == 1 ? Conversion::Form::Offset : Conversion::Form::ScaleOffset;
  }
  return c;
}

}  // namespace units2::core
