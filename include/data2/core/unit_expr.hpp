// Unit expressions: units described through the types of call arguments. A
// product of factors (the empty product is 1), a quotient, a power with a
// constant exponent, the unit of a type, the common unit of two, the time
// unit. Factors are kept as written: no normal form, so a*b and b*a differ.
//
//   data2::core::UnitExpr u1 = data2::core::UnitOf(data2::core::ArgSpec(data2::core::ArgIndex(1)));
//   data2::core::UnitExpr speed = data2::core::UnitQuotient(u1, data2::core::TimeUnit());
//   std::ostringstream os;
//   os << speed;   // unit{$1} / time_unit{}
#pragma once

#include <data2/core/constant_expr.hpp>
#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/type_expr.hpp>

#include <lang/core/tmpl/expressions.hpp>

#include <cstdint>
#include <iosfwd>

namespace data2::core {

using UnitExprs = lang::core::tmpl::Expressions<UnitExpr>;

// The product of the factors, with its cached hash inline.
class UnitProduct {
 public:
  UnitProduct() noexcept = default;
  explicit UnitProduct(UnitExprs const& exprs) noexcept : exprs_(exprs) {}
  UnitExprs const& exprs() const noexcept { return exprs_; }
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  UnitExprs exprs_;
  HashCache hash_;
};

class DATA2_CORE_API UnitQuotient : public detail::RecordNode<rec::UnitQuotient> {
 public:
  UnitQuotient();
  UnitQuotient(UnitExpr const& num, UnitExpr const& den);
  UnitExpr const& num() const noexcept;
  UnitExpr const& den() const noexcept;
};

class DATA2_CORE_API UnitPower : public detail::RecordNode<rec::UnitPower> {
 public:
  // Base 1, exponent the double 0.
  UnitPower();
  UnitPower(UnitExpr const& base, ConstantExpr const& exponent);
  UnitExpr const& base() const noexcept;
  ConstantExpr const& exponent() const noexcept;
};

// The unit of a type expression.
class DATA2_CORE_API UnitOf : public detail::RecordNode<rec::UnitOf> {
 public:
  UnitOf();
  explicit UnitOf(TypeExpr const& expr);
  TypeExpr const& expr() const noexcept;
};

class DATA2_CORE_API CommonUnit : public detail::RecordNode<rec::CommonUnit> {
 public:
  CommonUnit();
  CommonUnit(UnitExpr const& first, UnitExpr const& second);
  UnitExpr const& first() const noexcept;
  UnitExpr const& second() const noexcept;
};

struct TimeUnit {};

// 0 UnitProduct, 1 UnitQuotient, 2 UnitPower, 3 UnitOf, 4 CommonUnit, 5 TimeUnit.
class DATA2_CORE_API UnitExpr
    : public Family<UnitExpr, Alternatives<UnitProduct, UnitQuotient, UnitPower, UnitOf, CommonUnit,
                                           TimeUnit>> {
 public:
  using Family::Family;
  UnitExpr() noexcept : Family(UnitProduct()) {}
};

DATA2_CORE_API std::uint8_t compare(UnitExpr const& a, UnitExpr const& b);
DATA2_CORE_API bool operator==(UnitExpr const& a, UnitExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(UnitExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, UnitExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(UnitExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(UnitExpr const& a, UnitExpr const& b);

// Precedence-aware forms; operator<< of UnitExpr is the top-level one.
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
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, UnitOf const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, TimeUnit const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::UnitExpr);
