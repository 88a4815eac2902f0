// Constants of the array library: scalar constants of the four element types,
// and constants holding a scalar, an array or a tuple of constants. Constants
// are values: copies share array storage and tuple lists.
//
//   lang::core::Constant c(lang::core::Array<int>(lang::core::ArraySize{1, 3}, {1, 2, 3}));
//   lang::core::Constant t(lang::core::Tuple(lang::core::Constants{c, lang::core::Constant(2.5)}));
//   assert(lang::core::value_type(t).id() == lang::core::type_kind::TUPLE && compare(c, t) == 1);
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <variant>
#include <vector>

#include <lang/core/array.hpp>
#include <lang/core/type.hpp>

namespace lang::core {

// A single element of one of the four types; the alternative index is the type code.
class ScalarConstant {
 public:
  using Value = std::variant<bool, int, unsigned long, double>;

  ScalarConstant() noexcept = default;  // false
  // Exactly the four element types: a literal of another type (5u, 1.0f) must
  // be converted by the caller, so that no type is picked silently.
  template <type::Element T>
  ScalarConstant(T v) noexcept : value_(v) {}
  explicit ScalarConstant(Value v) noexcept : value_(v) {}

  Value const& value() const noexcept { return value_; }

 private:
  Value value_;
};

bool operator==(ScalarConstant const& a, ScalarConstant const& b) noexcept;
// The element's text: "true", "-3", "7", "2.5" (shortest text that reads back).
std::ostream& operator<<(std::ostream& os, ScalarConstant const& s);

// The element type of a scalar; call it for the code.
class ScalarType {
 public:
  // Throws std::out_of_range for a code outside the four.
  explicit ScalarType(type::Id id);
  type::Id operator()() const noexcept { return id_; }
  friend bool operator==(ScalarType a, ScalarType b) noexcept { return a.id_ == b.id_; }

 private:
  type::Id id_;
};

ScalarType scalar_type(ScalarConstant const& s) noexcept;
// The value 1 of an element type (true for logical). std::out_of_range for other codes.
ScalarConstant one(type::Id id);

class Constant;
using Constants = std::vector<Constant>;

// An ordered list of constants; copies share the list.
class Tuple {
 public:
  Tuple() noexcept = default;  // the empty tuple, no storage
  explicit Tuple(Constants elements);
  Constants const& elements() const noexcept;

 private:
  std::shared_ptr<Constants const> elements_;  // null for the empty tuple
};

class Constant {
 public:
  // Alternatives in type-code order: scalars, arrays, then the tuple.
  using Value = std::variant<bool, int, unsigned long, double, Array<bool>, Array<int>,
                             Array<unsigned long>, Array<double>, Tuple>;

  // The empty tuple.
  Constant() noexcept : value_(Tuple()) {}
  template <type::Element T>
  Constant(T v) noexcept : value_(v) {}
  Constant(ScalarConstant const& s) noexcept;
  template <class T>
  Constant(Array<T> a) noexcept : value_(std::move(a)) {}
  Constant(Tuple t) noexcept : value_(std::move(t)) {}

  Value const& value() const noexcept { return value_; }

 private:
  Value value_;
};

namespace type_kind {
enum Id : std::int32_t { TUPLE = 0, SCALAR = 1, ARRAY = 2 };
}

// What kind of value a constant holds.
class ValueType {
 public:
  explicit ValueType(type_kind::Id id) noexcept : id_(id) {}
  type_kind::Id id() const noexcept { return id_; }

 private:
  type_kind::Id id_;
};

ValueType value_type(Constant const& c) noexcept;

// 0 equal, 1 less, 2 greater: the alternative first; scalars by value (bool
// and unsigned long unsigned, int signed, doubles as arrays order them: NaN
// after every number and equal to NaN, -0.0 equal to +0.0), arrays by
// Array::compare_, tuples element by element with a proper prefix first.
std::uint8_t compare(Constant const& a, Constant const& b) noexcept;
bool operator==(Constant const& a, Constant const& b) noexcept;
std::uint64_t hash_value(Constant const& c) noexcept;
// The fingerprint, big-endian: the alternative index (8 bytes), then a bool as
// 1 byte, an int as 4, an unsigned long as 8, a double as its 8-byte IEEE-754
// pattern (NaN made canonical, -0.0 made +0.0); an array as its number of
// dimensions and extents (8 bytes each) and its elements; a tuple as its
// element count (8 bytes) and each element's fingerprint.
void incorporate_data(std::function<void(char const*, unsigned long)>& sink, Constant const& c);
// Scalars as ScalarConstant prints them, arrays as Array::out, tuples as "{a, b}".
std::ostream& operator<<(std::ostream& os, Constant const& c);

}  // namespace lang::core
