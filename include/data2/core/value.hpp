/// Values of the expression language. ValueData is an array of one of four
/// element types (logical, integer, index, double; the alternative index is the
/// element type code). A Value is data with a unit, a Type is an array type with
/// a unit; both are built only through the unit rule: the unit must be valid,
/// and only double elements may carry a unit with factors.
///
/// @code
///   lang::core::Array<double> elements(lang::core::ArraySize{1, 2}, {3, 1});
///   data2::core::Value v(data2::core::ValueData(elements), data2::core::dimensionless());
///   lang::core::Array<unsigned long> pos = data2::core::subsindex(v, false);   // [2 0]
///   std::u16string text = data2::core::to_user_string(v);                      // u"[3 1]"
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/record.hpp>

#include <dorn/message.hpp>
#include <lang/core/array.hpp>
#include <lang/core/constant.hpp>
#include <units2/core/unit.hpp>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace data2::core {

/// The elements of a value: one of the four arrays of the array library; the
/// alternative index is the element type code (0 logical, 1 integer, 2 index,
/// 3 double). Copies share the array's storage; nothing changes it once built.
class DATA2_CORE_API ValueData
    : public Family<ValueData,
                    Alternatives<lang::core::Array<bool>, lang::core::Array<int>,
                                 lang::core::Array<unsigned long>, lang::core::Array<double>>> {
 public:
  using Family::Family;

  /// A scalar or a tuple where an array constant is needed; what() is
  /// "ValueData:InvalidConstant".
  class DATA2_CORE_API InvalidConstant : public std::logic_error {
   public:
    /// The fixed text.
    InvalidConstant();
  };
  /// A scalar was asked of data that does not have exactly one element; what()
  /// is "ValueData:NotAScalar".
  class DATA2_CORE_API NotAScalar : public std::logic_error {
   public:
    /// The fixed text.
    NotAScalar();
  };

  /// An empty logical array of size 0x1.
  ValueData();
  /// The array of an array constant; InvalidConstant for a scalar or a tuple.
  explicit ValueData(lang::core::Constant const& constant);
  /// A new array of the element type `id` (zero-filled); "bad visit" for a code
  /// outside the four.
  ValueData(lang::core::type::Id id, lang::core::ArraySize const& size);

  /// The element type code.
  lang::core::type::Id id() const noexcept {
    return static_cast<lang::core::type::Id>(Family::id());
  }
  /// The array's size; its elements lie in column-major order.
  lang::core::ArraySize const& size() const;
};

inline lang::core::ArraySize const& ValueData::size() const {
  return visit([](auto const& a) -> lang::core::ArraySize const& { return a.size(); }, *this);
}

/// True exactly when the data has one element.
DATA2_CORE_API bool is_scalar(ValueData const& d);
/// The element type and the size.
DATA2_CORE_API lang::core::ArrayType array_type(ValueData const& d);
/// An array constant sharing the data's storage.
DATA2_CORE_API lang::core::Constant to_constant(ValueData const& d);
/// The one element as a scalar constant; ValueData::NotAScalar otherwise.
DATA2_CORE_API lang::core::ScalarConstant to_scalar_constant(ValueData const& d);
/// Positions named by an index value. Integer, index and double elements must
/// be whole numbers of at least 1 (and, for doubles, below 2^64); each names
/// the position element - 1, or element itself when oneBased. The first element
/// that names no position throws the message exception InvalidIndexValue
/// (component "tarvon:common:data2:core:value", no arguments). A logical mask
/// names the zero-based positions of its true elements, as a row when the mask
/// is a 1xN matrix and as a column otherwise.
/// @param d the index value's elements
/// @param oneBased whether to keep the positions one-based (masks stay zero-based)
DATA2_CORE_API lang::core::Array<unsigned long> subsindex(ValueData const& d, bool oneBased);
/// The array library's text of the elements, for users (UTF-16).
DATA2_CORE_API std::u16string to_user_string(ValueData const& d);
/// The array library's text of the elements: `[1 3 5; 2 4 6]`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ValueData const& d);

/// @name Node protocol of ValueData
/// @{

/// Identity: the element type first, then the array library's comparison,
/// equality and hash of the arrays. The hash combines the index first and the
/// array's hash second and is not cached.
DATA2_CORE_API std::uint8_t compare(ValueData const& a, ValueData const& b);
DATA2_CORE_API bool operator==(ValueData const& a, ValueData const& b);
DATA2_CORE_API std::uint64_t hash_value(ValueData const& d);
/// @}
/// Index (8 bytes), element type code (4), dimension count (8), extents (8
/// each), then the elements: logical 1 byte, integer 4, index 8, double as the
/// two 32-bit halves of its canonical form (one NaN, signed infinities, -0.0
/// written as +0.0).
DATA2_CORE_API void incorporate_data(Sink& sink, ValueData const& d);
/// Arrays carry no annotation: nothing changes.
inline void strip_annotation_inplace(ValueData& d) {
  detail::FamilyAccess::check(d, detail::kInvalidVisit);
}
/// As `==`: arrays carry no annotation.
inline bool equal_ignore_annotation(ValueData const& a, ValueData const& b) { return a == b; }

/// The text of a unit in messages and user strings: the factor text of a valid
/// unit, the formatted invalid-unit message otherwise. UTF-16 and byte forms.
DATA2_CORE_API std::u16string unit_text(units2::core::Expr const& unit);
/// @copydoc unit_text
DATA2_CORE_API std::string unit_text_bytes(units2::core::Expr const& unit);

class Type;

/// Data and a unit that passed the unit rule, in one record shared by copies:
/// the unit must be valid, and only double data may carry a unit with factors.
/// Immutable; copying is a pointer copy and a count increment.
class DATA2_CORE_API Value {
 public:
  /// An empty logical array (0x1) with the dimensionless unit.
  Value();
  /// Type::InvalidUnit or Type::InvalidTypeForUnit when the unit rule fails.
  Value(ValueData const& data, units2::core::Expr const& unit) : Value(check_(data, unit)) {}
  /// The array of an array constant with the unit; ValueData::InvalidConstant
  /// for a scalar or a tuple, then the unit rule.
  Value(lang::core::Constant const& constant, units2::core::Expr const& unit);

  /// Exchanges the two records.
  friend void swap(Value& a, Value& b) noexcept { swap(a.rec_, b.rec_); }

  /// Applies the unit rule and returns a value holding a fresh record.
  static Value check_(ValueData const& data, units2::core::Expr const& unit);

  /// The elements.
  ValueData const& data() const& noexcept { return rec_->data; }
  /// The data by value, moved out of a record of this value's own (copied
  /// first when shared); the value is left for assignment or destruction only.
  ValueData data() &&;
  /// The unit.
  units2::core::Expr const& unit() const& noexcept { return rec_->unit; }
  /// The unit, copied out of a value about to expire.
  units2::core::Expr unit() && { return rec_->unit; }

  /// Record identity: whether both values hold the very same record.
  bool same_record(Value const& o) const noexcept { return rec_.same(o.rec_); }
  /// Gives this value a record of its own (a copy, count 1) when others share it.
  void unshare() { (void)rec_.unshare(); }
  /// Holders of this value's record (0 for a moved-from value).
  long use_count() const noexcept { return rec_.use_count(); }

 private:
  struct Rec : detail::Record {
    Rec(units2::core::Expr u, ValueData d) : unit(std::move(u)), data(std::move(d)) {}
    units2::core::Expr unit;
    ValueData data;
  };
  explicit Value(Rec* r) noexcept : rec_(r) {}

  detail::Shared<Rec> rec_;
};

/// The value's array type and unit.
DATA2_CORE_API Type type(Value const& v);
/// The data's constant; the unit is dropped.
DATA2_CORE_API lang::core::Constant to_constant(Value const& v);
/// InvalidUnitedIndex when the unit has factors, then subsindex of the data.
DATA2_CORE_API lang::core::Array<unsigned long> subsindex(Value const& v, bool oneBased);
/// The data's user string; a double with a unit that has factors shows as a
/// unit binding of it: ``{[1 2], 'm'}``.
DATA2_CORE_API std::u16string to_user_string(Value const& v);
/// The data and the unit: `{[1 2], "m"}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Value const& v);

/// @name Node protocol of Value
/// @{

/// Identity of values: the same record is equal at once; otherwise the data
/// decide, then the units. hash = combine(combine(0, hash of data), hash of
/// unit); the fingerprint is the data's followed by the unit's. Nothing cached.
DATA2_CORE_API std::uint8_t compare(Value const& a, Value const& b);
DATA2_CORE_API bool operator==(Value const& a, Value const& b);
DATA2_CORE_API std::uint64_t hash_value(Value const& v);
DATA2_CORE_API void incorporate_data(Sink& sink, Value const& v);
/// @}
/// Values carry no annotation; stripping only gives the value a private record.
inline void strip_annotation_inplace(Value& v) { v.unshare(); }
/// As `==`: values carry no annotation.
DATA2_CORE_API bool equal_ignore_annotation(Value const& a, Value const& b);

/// What is known of a value without its elements: array type and unit, under
/// the same unit rule as Value.
class DATA2_CORE_API Type {
 public:
  /// The unit is not valid; argument: its unit text (UTF-16).
  class DATA2_CORE_API InvalidUnit : public dorn::MessageException {
   public:
    /// Component "tarvon:common:data2:core:types", key "InvalidUnit".
    explicit InvalidUnit(units2::core::Expr const& unit);
  };
  /// A unit with factors on an element type that takes none; arguments: the
  /// element type's user name and the unit text (both UTF-16).
  class DATA2_CORE_API InvalidTypeForUnit : public dorn::MessageException {
   public:
    /// Component "tarvon:common:data2:core:types", key "InvalidTypeForUnit".
    InvalidTypeForUnit(lang::core::type::Id id, units2::core::Expr const& unit);
  };

  /// InvalidUnit or InvalidTypeForUnit when the unit rule fails.
  Type(lang::core::ArrayType const& arrayType, units2::core::Expr const& unit)
      : Type(check_(arrayType, unit)) {}
  /// `Type(ArrayType(id, size), unit)`.
  Type(lang::core::type::Id id, lang::core::ArraySize const& size, units2::core::Expr const& unit);
  /// A scalar (1x1) type.
  Type(lang::core::type::Id id, units2::core::Expr const& unit);

  /// Exchanges the two records.
  friend void swap(Type& a, Type& b) noexcept { swap(a.rec_, b.rec_); }

  /// Only double elements take a unit with factors.
  static bool supportsUnit(lang::core::type::Id id) noexcept {
    return id == lang::core::type::DOUBLE;
  }
  /// Applies the unit rule and returns a type holding a fresh record.
  static Type check_(lang::core::ArrayType const& arrayType, units2::core::Expr const& unit);

  /// The element type and the size.
  lang::core::ArrayType const& arrayType() const& noexcept { return rec_->arrayType; }
  /// The element type and the size, copied out of a type about to expire.
  lang::core::ArrayType arrayType() && { return rec_->arrayType; }
  /// The unit.
  units2::core::Expr const& unit() const& noexcept { return rec_->unit; }
  /// The unit, copied out of a type about to expire.
  units2::core::Expr unit() && { return rec_->unit; }

 private:
  struct Rec : detail::Record {
    Rec(units2::core::Expr u, lang::core::ArrayType t)
        : unit(std::move(u)), arrayType(std::move(t)) {}
    units2::core::Expr unit;
    lang::core::ArrayType arrayType;
  };
  explicit Type(Rec* r) noexcept : rec_(r) {}

  detail::Shared<Rec> rec_;
};

/// Equal array types and equal units.
DATA2_CORE_API bool operator==(Type const& a, Type const& b);
/// The array type's user string; a double type with a unit that has factors
/// shows as a unit binding of it, the unit text in single quotes.
DATA2_CORE_API std::u16string to_user_string(Type const& t);
/// The type text, which TypeParser reads back: ``<<double, <2, 3>, 'm/s'>>``.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Type const& t);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ValueData);
DATA2_CORE_STD_HASH(data2::core::Value);
