/// Type expressions: a type built from a data type, a size and a unit
/// (TypeCtor), or the type of a call argument (ArgSpec); data-type expressions
/// (a concrete element type, the data type of a type, the common data type of
/// two); size expressions (a constant expression, or the size of a type).
///
/// @code
///   data2::core::TypeExpr t1 = data2::core::ArgSpec(data2::core::ArgIndex(1));
///   data2::core::TypeCtor t{data2::core::DataTypeOf(t1), data2::core::SizeOf(t1), {}};
///   std::ostringstream os;
///   os << t;   // << type{$1}, size{$1}, 1 >>
/// @endcode
/// @file
#pragma once

#include <data2/core/arg_spec.hpp>
#include <data2/core/constant_expr.hpp>
#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>

#include <lang/core/type.hpp>

#include <cstdint>
#include <iosfwd>

namespace data2::core {

class TypeExpr;

/// The record of a type built from its parts; prints as
/// `<< type{$1}, size{$1}, unit{$2} >>`.
class DATA2_CORE_API TypeCtor : public detail::RecordNode<rec::TypeCtor> {
 public:
  /// The default data type, size and unit expressions.
  TypeCtor();
  /// A new record of copies of the three parts.
  TypeCtor(DataTypeExpr const& dataType, SizeExpr const& size, UnitExpr const& unit);
  /// The element type.
  DataTypeExpr const& dataType() const noexcept;
  /// The size.
  SizeExpr const& size() const noexcept;
  /// The unit.
  UnitExpr const& unit() const noexcept;
};

/// 0 TypeCtor, 1 ArgSpec (the type of that argument).
class DATA2_CORE_API TypeExpr : public Family<TypeExpr, Alternatives<TypeCtor, ArgSpec>> {
 public:
  using Family::Family;
  /// A default TypeCtor.
  TypeExpr();
};

/// An element type, with its cached hash inline.
class ConcreteDataType {
 public:
  /// That element type; logical by default.
  ConcreteDataType(lang::core::type::Id type = lang::core::type::LOGICAL) noexcept : type_(type) {}
  /// The element type.
  lang::core::type::Id type() const noexcept { return type_; }
  /// The cached hash (0 = not computed).
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  lang::core::type::Id type_;
  HashCache hash_;
};

/// The data type of a type expression; prints as `type{$1}`.
class DATA2_CORE_API DataTypeOf : public detail::RecordNode<rec::DataTypeOf> {
 public:
  /// Of the default type expression.
  DataTypeOf();
  /// Of that type.
  explicit DataTypeOf(TypeExpr const& expr);
  /// The type.
  TypeExpr const& expr() const noexcept;
};

/// The common data type of two data types; prints as `t1 /\ t2`.
class DATA2_CORE_API CommonDataType : public detail::RecordNode<rec::CommonDataType> {
 public:
  /// Of two default data types.
  CommonDataType();
  /// Of those two.
  CommonDataType(DataTypeExpr const& t1, DataTypeExpr const& t2);
  /// The left data type.
  DataTypeExpr const& t1() const noexcept;
  /// The right data type.
  DataTypeExpr const& t2() const noexcept;
};

/// 0 ConcreteDataType, 1 DataTypeOf, 2 CommonDataType.
class DATA2_CORE_API DataTypeExpr
    : public Family<DataTypeExpr, Alternatives<ConcreteDataType, DataTypeOf, CommonDataType>> {
 public:
  using Family::Family;
  /// Logical.
  DataTypeExpr() noexcept : Family(ConcreteDataType()) {}
};

/// The size of a type expression; prints as `size{$1}`.
class DATA2_CORE_API SizeOf : public detail::RecordNode<rec::SizeOf> {
 public:
  /// Of the default type expression.
  SizeOf();
  /// Of that type.
  explicit SizeOf(TypeExpr const& expr);
  /// The type.
  TypeExpr const& expr() const noexcept;
};

/// 0 ConstantExpr (the size as a constant), 1 SizeOf.
class DATA2_CORE_API SizeExpr : public Family<SizeExpr, Alternatives<ConstantExpr, SizeOf>> {
 public:
  using Family::Family;
  /// The empty tuple constant.
  SizeExpr() noexcept : Family(ConstantExpr()) {}
};

/// @name Node protocol of TypeExpr
/// @{

/// The node protocol: alternatives by index, then their fields in order; the
/// fingerprint is the 8-byte index, then the fields' bytes. Records compare
/// equal at once when shared.
DATA2_CORE_API std::uint8_t compare(TypeExpr const& a, TypeExpr const& b);
DATA2_CORE_API bool operator==(TypeExpr const& a, TypeExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(TypeExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, TypeExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(TypeExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(TypeExpr const& a, TypeExpr const& b);
/// @}

/// @name Node protocol of DataTypeExpr
/// @{

/// The node protocol: alternatives by index, then their fields in order; the
/// fingerprint is the 8-byte index, then the fields' bytes.
DATA2_CORE_API std::uint8_t compare(DataTypeExpr const& a, DataTypeExpr const& b);
DATA2_CORE_API bool operator==(DataTypeExpr const& a, DataTypeExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(DataTypeExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, DataTypeExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(DataTypeExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(DataTypeExpr const& a, DataTypeExpr const& b);
/// @}

/// @name Node protocol of SizeExpr
/// @{

/// The node protocol: alternatives by index, then their fields in order; the
/// fingerprint is the 8-byte index, then the fields' bytes.
DATA2_CORE_API std::uint8_t compare(SizeExpr const& a, SizeExpr const& b);
DATA2_CORE_API bool operator==(SizeExpr const& a, SizeExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(SizeExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, SizeExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(SizeExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(SizeExpr const& a, SizeExpr const& b);
/// @}

/// @name Text forms of type expressions
/// @{

/// The forms `<< type{$1}, size{$1}, unit{$2} >>` (a TypeCtor), `$1` (an
/// argument's type), `type{$1}`, `type{$1} /\ type{$2}` and `size{$1}`. The
/// text is for people: nothing reads it back.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, TypeExpr const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, TypeCtor const& e);
/// @}
/// A data type as the operand in slot position of a context of that binding
/// level: a CommonDataType is put in parentheses when its position is not 0.
DATA2_CORE_API std::ostream& output(std::ostream& os, DataTypeExpr const& e,
                                    std::uint64_t precedence, std::uint64_t position);
/// The top-level form, as output(os, e, 2^64 - 1, 0) writes it.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, DataTypeExpr const& e);
/// `type{$1}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, DataTypeOf const& e);
/// `t1 /\ t2`, in parentheses when position is not 0.
DATA2_CORE_API std::ostream& output(std::ostream& os, CommonDataType const& e,
                                    std::uint64_t precedence, std::uint64_t position);
/// A constant size as the constant prints; a SizeOf as `size{$1}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, SizeExpr const& e);
/// `size{$1}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, SizeOf const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::TypeExpr);
DATA2_CORE_STD_HASH(data2::core::DataTypeExpr);
DATA2_CORE_STD_HASH(data2::core::SizeExpr);
