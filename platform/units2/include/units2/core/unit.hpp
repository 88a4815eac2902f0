// Units: unit texts, factor maps, unit contexts, validity and conversions.
// A unit is a product of named units raised to rational exponents. Its text is
// read into Factors; an Expr resolves the names through a context and knows the
// unit's dimension and scale; conversion() relates two units of one dimension.
//
//   units2::core::Expr kmh(units2::core::ContextGetter(), units2::core::Factors("km/h"));
//   units2::core::Expr ms(units2::core::ContextGetter(), units2::core::Factors("m/s"));
//   units2::core::Converter(conversion(kmh, ms, units2::core::ConversionMode::Linear)).apply(b, e);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <dorn/message.hpp>
#include <dorn/table_string.hpp>

namespace units2::core {

// The name of a unit as written ("km", "degC").
using UnitId = std::string;

// A rational exponent, always normalised: the denominator is positive and
// shares no factor with the numerator (0 is 0/1).
class Exponent {
 public:
  constexpr Exponent() noexcept = default;
  constexpr Exponent(std::int64_t value) noexcept : num_(value) {}  // an integer exponent
  // Throws std::invalid_argument for a zero denominator, std::overflow_error
  // when either part is the most negative 64-bit value.
  Exponent(std::int64_t num, std::int64_t den);

  std::int64_t num() const noexcept { return num_; }
  std::int64_t den() const noexcept { return den_; }
  bool isInteger() const noexcept { return den_ == 1; }

  friend bool operator==(Exponent const&, Exponent const&) noexcept = default;

 private:
  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
};

// Syntax error in a unit text; arguments (text, reason).
class UnitSyntaxError : public dorn::MessageException {
 public:
  UnitSyntaxError(std::string const& text, std::string const& reason);
};

// The factor map of a unit: names and their non-zero exponents, sorted by name.
//
// Unit text grammar (blanks between tokens are allowed):
//   product  := factor (("*" | "/") factor)*        left to right: "m/s*kg" is kg*m/s
//   factor   := primary ["^" exponent]
//   primary  := name | "1" | "(" product ")"
//   exponent := [sign] digits | "(" [sign] digits ["/" digits] ")"
// A name is a letter followed by letters, digits or "_". The canonical text
// lists the positive exponents by name, then "/" and the negative ones
// ("kg*m^2/s^2", "1/(A*s)", "m^(1/2)"); the dimensionless unit is "1".
class Factors {
 public:
  using Map = std::map<UnitId, Exponent>;

  Factors() = default;  // dimensionless
  // Reads a unit text; throws UnitSyntaxError. Names are not looked up here.
  explicit Factors(std::string const& text);
  // Zero exponents are dropped; a name that is not a unit name, or an exponent
  // that has no negation (numerator INT64_MIN), throws UnitSyntaxError (name, reason).
  explicit Factors(Map&& factors);

  Map const& map() const noexcept { return map_; }
  bool empty() const noexcept { return map_.empty(); }

  // The canonical text, which reads back to equal Factors.
  explicit operator std::string() const;
  explicit operator std::u16string() const;

  friend bool operator==(Factors const&, Factors const&) = default;

 private:
  Map map_;
};

// The canonical text, written unformatted as the unit's is.
std::ostream& operator<<(std::ostream& os, Factors const& f);

// The base quantities that dimensions are counted in. Plane angle is its own
// base, so that rad, deg and rpm convert among themselves but never silently
// into dimensionless numbers or Hz.
enum class Base : std::uint8_t {
  Length,
  Mass,
  Time,
  Current,
  Temperature,
  Amount,
  Luminosity,
  Angle,
};
inline constexpr std::size_t kBaseCount = 8;
using Dimension = std::array<Exponent, kBaseCount>;

// What a context knows of one unit name.
struct UnitDefinition {
  Dimension dimension{};   // exponents of the base quantities
  long double scale = 1;   // one unit in coherent base units (1 km = 1000 m)
  long double offset = 0;  // zero of an affine scale in base units (degC: 273.15 K)
  bool affine() const noexcept { return offset != 0; }
};

// Resolves unit names. Callers derive from it to act as the context of the
// units they build; the base resolves through the built-in table: the SI base
// and derived units, SI prefixes (p n u m c d k M G T) on the SI units, and
// min h d L g deg rad rpm bar degC degF R. An exact name wins over a prefixed
// reading ("min", "mol", "cd", "Pa", "T", "d").
class ContextGetter {
 public:
  ContextGetter() = default;
  ContextGetter(ContextGetter const&) = default;
  ContextGetter& operator=(ContextGetter const&) = default;
  virtual ~ContextGetter();

  // The definition of a name, or nothing when the context knows none.
  virtual std::optional<UnitDefinition> lookup(UnitId const& name) const;
};

// A unit name that the context does not know; argument the name.
class UndefinedUnit : public dorn::MessageException {
 public:
  explicit UndefinedUnit(UnitId const& name);
};

// What is known of a unit beyond its identity.
class Info {
 public:
  Factors const& factors() const noexcept { return factors_; }

 private:
  friend class Expr;
  Factors factors_;
};

class Conversion;
enum class ConversionMode : std::int32_t;

// A unit whose names were resolved against a context. Identity (==, compare,
// hash, fingerprint) is that of the factors, however the text was written and
// whatever context resolved it. An affine unit (degC, degF) with another factor
// or an exponent other than 1 is built but not valid.
class Expr {
 public:
  Expr();  // dimensionless
  // Throws UndefinedUnit for a name the context does not know, and
  // std::overflow_error, naming the unit text, when a dimension exponent
  // leaves the 64-bit range.
  Expr(ContextGetter const& context, Factors const& factors);

  bool isValid() const noexcept;
  Info const& info() const noexcept;
  // Why the unit is not valid: component "units2:core", key "InvalidUnit",
  // arguments (unit text, reason). For a valid unit, an empty message.
  dorn::Message invalidMessage() const;

  friend bool operator==(Expr const& a, Expr const& b) noexcept;

 private:
  struct Rec;
  std::shared_ptr<Rec const> rec_;  // immutable, shared by copies
  friend std::uint64_t hash_value(Expr const& e) noexcept;
  friend Conversion conversion(Expr const&, Expr const&, ConversionMode);
};

// 0 equal, 1 less, 2 greater: the factors lexicographically by (name, exponent).
std::uint8_t compare(Expr const& a, Expr const& b) noexcept;
std::uint64_t hash_value(Expr const& e) noexcept;
// Big-endian bytes: factor count (u32), then per factor the name length (u32),
// the name's bytes, numerator and denominator (i64 each).
void incorporate_data(std::function<void(char const*, unsigned long)>& sink, Expr const& e);
// The canonical factor text.
std::ostream& operator<<(std::ostream& os, Expr const& e);

// Thrown by conversion() for units of different dimensions; arguments (from, to)
// as canonical texts.
class IncompatibleUnits : public dorn::MessageException {
 public:
  IncompatibleUnits(Expr const& from, Expr const& to);
};

// Thrown by conversion() for a unit that is not valid; carries its invalidMessage().
class InvalidUnit : public dorn::MessageException {
 public:
  explicit InvalidUnit(Expr const& unit);
};

enum class ConversionMode : std::int32_t {
  Linear = 0,  // scale only: temperature differences
  Affine = 1,  // scale and the offsets of affine units
};

// y = x * a + b, reduced to the cheapest form that gives the same result.
class Conversion {
 public:
  enum class Form : std::uint8_t { Identity, Scale, ScaleOffset, Offset };
  Conversion() = default;  // identity
  Form form() const noexcept { return form_; }
  double a() const noexcept { return a_; }
  double b() const noexcept { return b_; }

 private:
  friend Conversion conversion(Expr const&, Expr const&, ConversionMode);
  Form form_ = Form::Identity;
  double a_ = 1;
  double b_ = 0;
};

// Throws InvalidUnit, IncompatibleUnits, std::invalid_argument for a mode other
// than 0 or 1, and std::range_error when a factor is not a finite non-zero double.
Conversion conversion(Expr const& from, Expr const& to, ConversionMode mode);

// Applies a conversion in place to arrays of doubles.
class Converter {
 public:
  explicit Converter(Conversion const& c) noexcept : c_(c) {}
  Conversion const& conversion() const noexcept { return c_; }

  // Rewrites every element of each array in [first, last); an array is anything
  // whose non-const begin()/end() are random-access iterators over doubles. The scale-and-offset
  // form scales the whole array, then offsets it in a second pass: two separate
  // roundings per element. The passes are separate loops through memory, so no
  // compiler can contract them into a fused multiply-add.
  template <class It>
  void apply(It first, It last) const {
    double const a = c_.a();
    double const b = c_.b();
    switch (c_.form()) {
      case Conversion::Form::Identity:
        return;
      case Conversion::Form::Scale:
        for (; first != last; ++first) {
          auto&& array = *first;
          scale(array.begin(), array.end(), a);
        }
        return;
      case Conversion::Form::ScaleOffset:
        for (; first != last; ++first) {
          auto&& array = *first;
          scale(array.begin(), array.end(), a);
          offset(array.begin(), array.end(), b);
        }
        return;
      case Conversion::Form::Offset:
        for (; first != last; ++first) {
          auto&& array = *first;
          offset(array.begin(), array.end(), b);
        }
        return;
    }
  }

 private:
  // Blocks of a fixed length, then the rest: a loop of known length is
  // vectorised even where the compiler would keep an open-ended loop scalar
  // (GCC at -O2).
  static constexpr std::ptrdiff_t kBlock = 8;
  template <class P>
  static void scale(P p, P const e, double const a) {
    for (; e - p >= kBlock; p += kBlock)
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) p[i] = p[i] * a;
    for (; p != e; ++p) *p = *p * a;
  }
  template <class P>
  static void offset(P p, P const e, double const b) {
    for (; e - p >= kBlock; p += kBlock)
      for (std::ptrdiff_t i = 0; i < kBlock; ++i) p[i] = p[i] + b;
    for (; p != e; ++p) *p = *p + b;
  }
  Conversion c_;
};

// The unit text of unit bindings, as written.
using ExprString = dorn::BasicTableString<char>;

namespace detail {
// Checks the syntax of a unit text, not its names; returns the text unchanged.
// Throws UnitSyntaxError.
std::string CheckExprString(std::string_view text);
}  // namespace detail

}  // namespace units2::core
