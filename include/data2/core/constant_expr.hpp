// Typed constant expressions: the array library's constants, leaves and
// expression templates, and this library's own nodes that refer to call
// arguments, derive constants from types, sizes and units, convert, pad and
// replace. A ConstantExpr is a value; copies share everything below the
// alternative. Nodes are taken apart with operands() and rebuilt from new ones.
//
//   using E = data2::core::ConstantExpr;
//   E x = data2::core::ArgValue(data2::core::ArgIndex(1));
//   E sum = E::Op(lang::core::op::ADD, {x, E(lang::core::Constant(1.0))});   // value{$1} + 1
//   E again = data2::core::operands(sum, data2::core::operands(sum));       // == sum
#pragma once

#include <data2/core/arg_spec.hpp>
#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/record.hpp>
#include <data2/core/relatable.hpp>

#include <lang/core/constant.hpp>
#include <lang/core/leaves.hpp>
#include <lang/core/tmpl/expressions.hpp>
#include <lang/core/tmpl/templates.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <utility>

namespace data2::core {

class ConstantExpr;
class DataTypeExpr;
class SizeExpr;
class UnitExpr;

// The shared records behind the record nodes of the constant, type and unit
// families; opaque outside the library's sources.
namespace rec {
struct Replace;
struct Pad;
struct FromDataType;
struct FromSize;
struct NDim;
struct Unitless;
struct Affine;
struct CommensurateUnit;
struct EquivalentUnit;
struct ConvertDataType;
struct ConvertUnit;
struct ColonLength;
struct TypeCtor;
struct DataTypeOf;
struct CommonDataType;
struct SizeOf;
struct UnitQuotient;
struct UnitPower;
struct UnitOf;
struct CommonUnit;
}  // namespace rec

namespace detail {

template <class T>
struct Fields;
template <class Node, class R>
struct RecordFields;

// A node that is one handle to a shared record R: copies share the record.
template <class R>
class RecordNode {
 public:
  // The record's address: two nodes share storage exactly when these agree.
  void const* identity() const noexcept { return rec_.identity(); }
  long use_count() const noexcept { return rec_.use_count(); }

 protected:
  explicit RecordNode(R* r) noexcept : rec_(r) {}
  R const& rec() const noexcept { return *rec_.get(); }

 private:
  template <class, class>
  friend struct RecordFields;
  Shared<R> rec_;
};

}  // namespace detail

// id 16: array with the elements at indices replaced by values.
class DATA2_CORE_API Replace : public detail::RecordNode<rec::Replace> {
 public:
  Replace();
  Replace(ConstantExpr const& array, ConstantExpr const& indices, ConstantExpr const& values);
  ConstantExpr const& array() const noexcept;
  ConstantExpr const& indices() const noexcept;
  ConstantExpr const& values() const noexcept;
};

// id 17: array padded along dim to size with value.
class DATA2_CORE_API Pad : public detail::RecordNode<rec::Pad> {
 public:
  Pad();
  Pad(unsigned long dim, ConstantExpr const& array, ConstantExpr const& size,
      ConstantExpr const& value);
  unsigned long dim() const noexcept;
  ConstantExpr const& array() const noexcept;
  ConstantExpr const& size() const noexcept;
  ConstantExpr const& value() const noexcept;
};

// id 18: the value of a call argument. Holds its cached hash inline.
class ArgValue {
 public:
  ArgValue() noexcept = default;
  ArgValue(ArgSpec const& arg) noexcept : arg_(arg) {}
  ArgSpec const& arg() const noexcept { return arg_; }
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  ArgSpec arg_;
  HashCache hash_;
};

// id 19: a constant derived from a data type.
class DATA2_CORE_API FromDataType : public detail::RecordNode<rec::FromDataType> {
 public:
  FromDataType();
  explicit FromDataType(DataTypeExpr const& dataType);
  DataTypeExpr const& dataType() const noexcept;
};

// id 20: a constant derived from a size.
class DATA2_CORE_API FromSize : public detail::RecordNode<rec::FromSize> {
 public:
  FromSize();
  explicit FromSize(SizeExpr const& size);
  SizeExpr const& size() const noexcept;
};

// id 21: the number of dimensions of a size.
class DATA2_CORE_API NDim : public detail::RecordNode<rec::NDim> {
 public:
  NDim();
  explicit NDim(SizeExpr const& size);
  SizeExpr const& size() const noexcept;
};

// id 22: whether a unit is dimensionless.
class DATA2_CORE_API Unitless : public detail::RecordNode<rec::Unitless> {
 public:
  Unitless();
  explicit Unitless(UnitExpr const& expr);
  UnitExpr const& expr() const noexcept;
};

// id 23: whether a unit is affine.
class DATA2_CORE_API Affine : public detail::RecordNode<rec::Affine> {
 public:
  Affine();
  explicit Affine(UnitExpr const& expr);
  UnitExpr const& expr() const noexcept;
};

// id 24: whether two units are commensurate.
class DATA2_CORE_API CommensurateUnit : public detail::RecordNode<rec::CommensurateUnit> {
 public:
  CommensurateUnit();
  CommensurateUnit(UnitExpr const& first, UnitExpr const& second);
  UnitExpr const& first() const noexcept;
  UnitExpr const& second() const noexcept;
};

// id 25: whether two units are equivalent.
class DATA2_CORE_API EquivalentUnit : public detail::RecordNode<rec::EquivalentUnit> {
 public:
  EquivalentUnit();
  EquivalentUnit(UnitExpr const& first, UnitExpr const& second);
  UnitExpr const& first() const noexcept;
  UnitExpr const& second() const noexcept;
};

// id 26: in converted to a data type.
class DATA2_CORE_API ConvertDataType : public detail::RecordNode<rec::ConvertDataType> {
 public:
  ConvertDataType();
  ConvertDataType(DataTypeExpr const& dataType, ConstantExpr const& in);
  DataTypeExpr const& dataType() const noexcept;
  ConstantExpr const& in() const noexcept;
};

// id 27: in converted from one unit to another.
class DATA2_CORE_API ConvertUnit : public detail::RecordNode<rec::ConvertUnit> {
 public:
  ConvertUnit();
  ConvertUnit(UnitExpr const& fromUnit, UnitExpr const& toUnit, ConstantExpr const& in);
  UnitExpr const& fromUnit() const noexcept;
  UnitExpr const& toUnit() const noexcept;
  ConstantExpr const& in() const noexcept;
};

// id 28: the number of elements of start:step:stop (step optional).
class DATA2_CORE_API ColonLength : public detail::RecordNode<rec::ColonLength> {
 public:
  ColonLength();
  ColonLength(ConstantExpr start, std::optional<ConstantExpr> step, ConstantExpr stop);
  ConstantExpr const& start() const noexcept;
  std::optional<ConstantExpr> const& step() const noexcept;
  ConstantExpr const& stop() const noexcept;
};

namespace detail {
template <class E>
using ConstantAlternatives =
    Alternatives<lang::core::Constant, lang::core::Colon, lang::core::Eye, lang::core::UniformArray,
                 lang::core::tmpl::Op<E, false>, lang::core::tmpl::Accum<E>,
                 lang::core::tmpl::Extrema<E>, lang::core::tmpl::Conditional<E>,
                 lang::core::tmpl::BlockIndex<E>, lang::core::tmpl::ArrayIndex<E>,
                 lang::core::tmpl::ScalarIndex<E>, lang::core::tmpl::Concatenate<E>,
                 lang::core::tmpl::Reshape<E>, lang::core::tmpl::Repmat<E>,
                 lang::core::tmpl::Conversion<E>, lang::core::tmpl::ToArray<E>, Replace, Pad,
                 ArgValue, FromDataType, FromSize, NDim, Unitless, Affine, CommensurateUnit,
                 EquivalentUnit, ConvertDataType, ConvertUnit, ColonLength>;
}  // namespace detail

// The 29 alternatives, in id order. <, <=, > and >= follow compare, so a
// pair that compares 3 is neither less nor greater.
class DATA2_CORE_API ConstantExpr
    : public Family<ConstantExpr, detail::ConstantAlternatives<ConstantExpr>>,
      public dorn::Relatable<ConstantExpr, dorn::NativeEquality> {
 public:
  using Op = lang::core::tmpl::Op<ConstantExpr, false>;
  using Accum = lang::core::tmpl::Accum<ConstantExpr>;
  using Extrema = lang::core::tmpl::Extrema<ConstantExpr>;
  using Conditional = lang::core::tmpl::Conditional<ConstantExpr>;
  using BlockIndex = lang::core::tmpl::BlockIndex<ConstantExpr>;
  using ArrayIndex = lang::core::tmpl::ArrayIndex<ConstantExpr>;
  using ScalarIndex = lang::core::tmpl::ScalarIndex<ConstantExpr>;
  using Concatenate = lang::core::tmpl::Concatenate<ConstantExpr>;
  using Reshape = lang::core::tmpl::Reshape<ConstantExpr>;
  using Repmat = lang::core::tmpl::Repmat<ConstantExpr>;
  using Conversion = lang::core::tmpl::Conversion<ConstantExpr>;
  using ToArray = lang::core::tmpl::ToArray<ConstantExpr>;
  static constexpr std::uint64_t kAlternatives = Alternatives::size;

  using Family::Family;
  // The empty tuple constant.
  ConstantExpr() noexcept : Family(lang::core::Constant()) {}
  ConstantExpr(ConstantExpr const&) = default;
  ConstantExpr(ConstantExpr&&) = default;
  ConstantExpr& operator=(ConstantExpr const&) = default;
  ConstantExpr& operator=(ConstantExpr&&) = default;
  // A chain of single operands held only here comes down one link after
  // another rather than inside each other.
  ~ConstantExpr();
};

using ConstantExprs = lang::core::tmpl::Expressions<ConstantExpr>;

// True only for a lang::core::Constant holding a scalar.
DATA2_CORE_API bool is_scalar_constant(ConstantExpr const& e);

// The node's operands, and the node rebuilt around new ones (same alternative,
// the other fields carried over). The rebuild checks the count first and
// throws the array library's InvalidExpressions1, InvalidExpressionsN or
// InvalidOpArity before anything is built.
DATA2_CORE_API ConstantExprs operands(ConstantExpr const& e);
DATA2_CORE_API ConstantExpr operands(ConstantExpr const& e, ConstantExprs const& children);
DATA2_CORE_API ConstantExprs operands(ConvertDataType const& e);
DATA2_CORE_API ConvertDataType operands(ConvertDataType const& e,
                                        lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ConvertUnit const& e);
DATA2_CORE_API ConvertUnit operands(ConvertUnit const& e,
                                    lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ColonLength const& e);
// Two elements give start and stop, three start, step and stop; any other
// count throws InvalidExpressionsN with (2, count).
DATA2_CORE_API ColonLength operands(ColonLength const& e, ConstantExprs const& children);

// Identity. compare gives 0 equal, 1 less, 2 greater, and 3 when a double is
// NaN on exactly one side somewhere below; the 3 is passed up unchanged.
DATA2_CORE_API std::uint8_t compare(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API bool operator==(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(ConstantExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, ConstantExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(ConstantExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(ConstantExpr const& a, ConstantExpr const& b);

// Text. output writes e in a context of binding level precedence (2^64 - 1 at
// the top) at operand slot position; operator<< is the top-level form.
DATA2_CORE_API std::ostream& output(std::ostream& os, ConstantExpr const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConstantExpr const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ArgValue const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Replace const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Pad const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromDataType const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromSize const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, NDim const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Unitless const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Affine const& e);
DATA2_CORE_API std::ostream& output(std::ostream& os, CommensurateUnit const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, EquivalentUnit const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertDataType const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertUnit const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ColonLength const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ConstantExpr);
