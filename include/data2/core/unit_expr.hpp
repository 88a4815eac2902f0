/// Unit expressions: units described through the types of call arguments. A
/// product of factors (the empty product is 1), a quotient, a power with a
/// constant exponent, the unit of a type, the common unit of two, the time
/// unit. Factors are kept as written: no normal form, so a*b and b*a differ.
///
/// @code
///   data2::core::UnitExpr u1 =
///       data2::core::UnitOf(data2::core::ArgSpec(data2::core::ArgIndex(1)));
///   data2::core::UnitExpr speed = data2::core::UnitQuotient(u1, data2::core::TimeUnit());
///   std::ostringstream os;
///   os << speed;   // unit{$1} / time_unit{}
/// @endcode
/// @file
#pragma once

#include <data2/core/constant_expr.hpp>
#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/type_expr.hpp>

#include <lang/core/tmpl/expressions.hpp>

#include <cstdint>
#include <iosfwd>

namespace data2::core {

/// A list of unit expressions: the shared copy-on-write vector.
using UnitExprs = lang::core::tmpl::Expressions<UnitExpr>;

/// The product of the factors, with its cached hash inline; prints as `1`
/// without factors, `prod(unit{$1})` with one, `unit{$1} * unit{$2}` with more.
class UnitProduct {
 public:
  /// The empty product, 1.
  UnitProduct() noexcept = default;
  /// The product of those factors, in order; the list is shared.
  explicit UnitProduct(UnitExprs const& exprs) noexcept : exprs_(exprs) {}
  /// The factors, as written.
  UnitExprs const& exprs() const noexcept { return exprs_; }
  /// The cached hash (0 = not computed).
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  UnitExprs exprs_;
  HashCache hash_;
};

/// num / den; prints as `unit{$1} / time_unit{}`.
class DATA2_CORE_API UnitQuotient : public detail::RecordNode<rec::UnitQuotient> {
 public:
  /// 1 / 1.
  UnitQuotient();
  /// num / den.
  UnitQuotient(UnitExpr const& num, UnitExpr const& den);
  /// The numerator.
  UnitExpr const& num() const noexcept;
  /// The denominator.
  UnitExpr const& den() const noexcept;
};

/// base ^ exponent, with a constant exponent; prints as `unit{$1}^2`.
class DATA2_CORE_API UnitPower : public detail::RecordNode<rec::UnitPower> {
 public:
  /// Base 1, exponent the double 0.
  UnitPower();
  /// base ^ exponent.
  UnitPower(UnitExpr const& base, ConstantExpr const& exponent);
  /// The base.
  UnitExpr const& base() const noexcept;
  /// The exponent.
  ConstantExpr const& exponent() const noexcept;
};

/// The unit of a type expression; prints as `unit{$1}`.
class DATA2_CORE_API UnitOf : public detail::RecordNode<rec::UnitOf> {
 public:
  /// Of the default type expression.
  UnitOf();
  /// Of that type.
  explicit UnitOf(TypeExpr const& expr);
  /// The type.
  TypeExpr const& expr() const noexcept;
};

/// The common unit of two units; prints as `first /\ second`.
class DATA2_CORE_API CommonUnit : public detail::RecordNode<rec::CommonUnit> {
 public:
  /// Of 1 and 1.
  CommonUnit();
  /// Of those two.
  CommonUnit(UnitExpr const& first, UnitExpr const& second);
  /// The left unit.
  UnitExpr const& first() const noexcept;
  /// The right unit.
  UnitExpr const& second() const noexcept;
};

/// The time unit; prints as `time_unit{}`.
struct TimeUnit {};

/// 0 UnitProduct, 1 UnitQuotient, 2 UnitPower, 3 UnitOf, 4 CommonUnit, 5 TimeUnit.
class DATA2_CORE_API UnitExpr
    : public Family<UnitExpr, Alternatives<UnitProduct, UnitQuotient, UnitPower, UnitOf, CommonUnit,
                                           TimeUnit>> {
 public:
  using Family::Family;
  /// The empty product, 1.
  UnitExpr() noexcept : Family(UnitProduct()) {}
};

/// @name Node protocol of UnitExpr
/// @{

/// The node protocol: alternatives by index, then their fields in order (the
/// factors of a product as written: `a*b` and `b*a` differ); the fingerprint is
/// the 8-byte index, then the fields' bytes.
DATA2_CORE_API std::uint8_t compare(UnitExpr const& a, UnitExpr const& b);
DATA2_CORE_API bool operator==(UnitExpr const& a, UnitExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(UnitExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, UnitExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(UnitExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(UnitExpr const& a, UnitExpr const& b);
/// @}

/// @name Text forms of unit expressions
/// @{

/// Precedence-aware forms; operator<< of UnitExpr is the top-level one. A
/// product, quotient, power or common unit is put in parentheses when the
/// context binds tighter than its own level, or as tight at a position other
/// than 0. The text is for people: nothing reads it back.
DATA2_CORE_API std::ostream& output(std::ostream& os, UnitExpr const& e, std::uint64_t precedence,
                                    std::uint64_t position);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, UnitExpr const& e);
DATA2_CORE_API std::ostream& output(std::ostream& os, UnitProduct const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& output(std::ostream& os, UnitQuotient const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& output(std::ostream& os, UnitPower const& e, std::uint64_t precedence,
                                    std::uint64_t position);
DATA2_CORE_API std::ostream& output(std::ostream& os, CommonUnit const& e, std::uint64_t precedence,
                                    std::uint64_t position);
/// @}
/// `unit{$1}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, UnitOf const& e);
/// `time_unit{}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, TimeUnit const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::UnitExpr);
