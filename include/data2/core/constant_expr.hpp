/// Typed constant expressions: the array library's constants, leaves and
/// expression templates, and this library's own nodes that refer to call
/// arguments, derive constants from types, sizes and units, convert, pad and
/// replace. A ConstantExpr is a value; copies share everything below the
/// alternative. Nodes are taken apart with operands() and rebuilt from new ones.
///
/// @code
///   using E = data2::core::ConstantExpr;
///   E x = data2::core::ArgValue(data2::core::ArgIndex(1));
///   E sum = E::Op(lang::core::op::ADD, {x, E(lang::core::Constant(1.0))});   // value{$1} + 1
///   E again = data2::core::operands(sum, data2::core::operands(sum));       // == sum
/// @endcode
/// @file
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

/// id 16: array with the elements at indices replaced by values; prints as
/// `replace{array, indices, values}`. Its fields are not operands.
class DATA2_CORE_API Replace : public detail::RecordNode<rec::Replace> {
 public:
  /// Three default (empty tuple) constants.
  Replace();
  /// A new record of copies of the three.
  Replace(ConstantExpr const& array, ConstantExpr const& indices, ConstantExpr const& values);
  /// The array whose elements are replaced.
  ConstantExpr const& array() const noexcept;
  /// Where.
  ConstantExpr const& indices() const noexcept;
  /// With what.
  ConstantExpr const& values() const noexcept;
};

/// id 17: array padded along dim to size with value; prints as
/// `pad<dim>(array, size, value)`. Its fields are not operands.
class DATA2_CORE_API Pad : public detail::RecordNode<rec::Pad> {
 public:
  /// Dimension 0 and three default constants.
  Pad();
  /// A new record of copies of the four.
  Pad(unsigned long dim, ConstantExpr const& array, ConstantExpr const& size,
      ConstantExpr const& value);
  /// The dimension padded along.
  unsigned long dim() const noexcept;
  /// The array padded.
  ConstantExpr const& array() const noexcept;
  /// The size to pad to.
  ConstantExpr const& size() const noexcept;
  /// The value of the new elements.
  ConstantExpr const& value() const noexcept;
};

/// id 18: the value of a call argument; prints as `value{$1}`. Holds its
/// cached hash inline.
class ArgValue {
 public:
  /// The argument at position 0.
  ArgValue() noexcept = default;
  /// The value of that argument.
  ArgValue(ArgSpec const& arg) noexcept : arg_(arg) {}
  /// The argument.
  ArgSpec const& arg() const noexcept { return arg_; }
  /// The cached hash (0 = not computed).
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  ArgSpec arg_;
  HashCache hash_;
};

/// id 19: a constant derived from a data type; prints as `from_data_type{double}`.
class DATA2_CORE_API FromDataType : public detail::RecordNode<rec::FromDataType> {
 public:
  /// Of the default data type.
  FromDataType();
  /// Of that data type.
  explicit FromDataType(DataTypeExpr const& dataType);
  /// The data type.
  DataTypeExpr const& dataType() const noexcept;
};

/// id 20: a constant derived from a size; prints as `from_size{size{$1}}`.
class DATA2_CORE_API FromSize : public detail::RecordNode<rec::FromSize> {
 public:
  /// Of the default size expression.
  FromSize();
  /// Of that size.
  explicit FromSize(SizeExpr const& size);
  /// The size.
  SizeExpr const& size() const noexcept;
};

/// id 21: the number of dimensions of a size; prints as `ndim{size{$1}}`.
class DATA2_CORE_API NDim : public detail::RecordNode<rec::NDim> {
 public:
  /// Of the default size expression.
  NDim();
  /// Of that size.
  explicit NDim(SizeExpr const& size);
  /// The size.
  SizeExpr const& size() const noexcept;
};

/// id 22: whether a unit is dimensionless; prints as `unitless{unit{$1}}`.
class DATA2_CORE_API Unitless : public detail::RecordNode<rec::Unitless> {
 public:
  /// Of the empty product (1).
  Unitless();
  /// Of that unit.
  explicit Unitless(UnitExpr const& expr);
  /// The unit.
  UnitExpr const& expr() const noexcept;
};

/// id 23: whether a unit is affine; prints as `affine{unit{$1}}`.
class DATA2_CORE_API Affine : public detail::RecordNode<rec::Affine> {
 public:
  /// Of the empty product (1).
  Affine();
  /// Of that unit.
  explicit Affine(UnitExpr const& expr);
  /// The unit.
  UnitExpr const& expr() const noexcept;
};

/// id 24: whether two units are commensurate; prints as `first <:> second`.
class DATA2_CORE_API CommensurateUnit : public detail::RecordNode<rec::CommensurateUnit> {
 public:
  /// Of two empty products.
  CommensurateUnit();
  /// Of those two units.
  CommensurateUnit(UnitExpr const& first, UnitExpr const& second);
  /// The left unit.
  UnitExpr const& first() const noexcept;
  /// The right unit.
  UnitExpr const& second() const noexcept;
};

/// id 25: whether two units are equivalent; prints as `equivalent{first, second}`.
class DATA2_CORE_API EquivalentUnit : public detail::RecordNode<rec::EquivalentUnit> {
 public:
  /// Of two empty products.
  EquivalentUnit();
  /// Of those two units.
  EquivalentUnit(UnitExpr const& first, UnitExpr const& second);
  /// The left unit.
  UnitExpr const& first() const noexcept;
  /// The right unit.
  UnitExpr const& second() const noexcept;
};

/// id 26: in converted to a data type; prints as `convert_data_type{type, in}`.
/// Its one operand is in.
class DATA2_CORE_API ConvertDataType : public detail::RecordNode<rec::ConvertDataType> {
 public:
  /// The default constant in the default data type.
  ConvertDataType();
  /// in converted to dataType.
  ConvertDataType(DataTypeExpr const& dataType, ConstantExpr const& in);
  /// The target data type.
  DataTypeExpr const& dataType() const noexcept;
  /// The converted constant.
  ConstantExpr const& in() const noexcept;
};

/// id 27: in converted from one unit to another; prints as
/// `convert_unit{from, to, in}`. Its one operand is in.
class DATA2_CORE_API ConvertUnit : public detail::RecordNode<rec::ConvertUnit> {
 public:
  /// The default constant between two empty products.
  ConvertUnit();
  /// in converted from fromUnit to toUnit.
  ConvertUnit(UnitExpr const& fromUnit, UnitExpr const& toUnit, ConstantExpr const& in);
  /// The unit converted from.
  UnitExpr const& fromUnit() const noexcept;
  /// The unit converted to.
  UnitExpr const& toUnit() const noexcept;
  /// The converted constant.
  ConstantExpr const& in() const noexcept;
};

/// id 28: the number of elements of start:step:stop (step optional); prints as
/// `colon_length{start, step, stop}`. Its operands are start, step when
/// present, and stop.
class DATA2_CORE_API ColonLength : public detail::RecordNode<rec::ColonLength> {
 public:
  /// Default constants, no step.
  ColonLength();
  /// The range start:step:stop, or start:stop without a step.
  ColonLength(ConstantExpr start, std::optional<ConstantExpr> step, ConstantExpr stop);
  /// The first element.
  ConstantExpr const& start() const noexcept;
  /// The increment, when given.
  std::optional<ConstantExpr> const& step() const noexcept;
  /// The bound.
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

/// A typed constant expression: one of 29 alternatives, in id order: 0 to 3
/// the array library's leaves (Constant, Colon, Eye, UniformArray), 4 to 15
/// its expression templates over ConstantExpr (Op to ToArray, named below),
/// 16 to 28 this library's nodes (Replace to ColonLength). `<`, `<=`, `>` and
/// `>=` follow compare, so a pair that compares 3 is neither less nor greater.
class DATA2_CORE_API ConstantExpr
    : public Family<ConstantExpr, detail::ConstantAlternatives<ConstantExpr>>,
      public dorn::Relatable<ConstantExpr, dorn::NativeEquality> {
 public:
  /// id 4: an operator of the array library over its operands.
  using Op = lang::core::tmpl::Op<ConstantExpr, false>;
  /// id 5: an accumulation (sum, prod, ...) along a dimension.
  using Accum = lang::core::tmpl::Accum<ConstantExpr>;
  /// id 6: an extremum (max, min) along a dimension.
  using Extrema = lang::core::tmpl::Extrema<ConstantExpr>;
  /// id 7: condition ? value when true : value when false.
  using Conditional = lang::core::tmpl::Conditional<ConstantExpr>;
  /// id 8: array#[index].
  using BlockIndex = lang::core::tmpl::BlockIndex<ConstantExpr>;
  /// id 9: array@[indices].
  using ArrayIndex = lang::core::tmpl::ArrayIndex<ConstantExpr>;
  /// id 10: array[indices].
  using ScalarIndex = lang::core::tmpl::ScalarIndex<ConstantExpr>;
  /// id 11: operands concatenated along a dimension.
  using Concatenate = lang::core::tmpl::Concatenate<ConstantExpr>;
  /// id 12: the operand reshaped to a size.
  using Reshape = lang::core::tmpl::Reshape<ConstantExpr>;
  /// id 13: the operand repeated to a size.
  using Repmat = lang::core::tmpl::Repmat<ConstantExpr>;
  /// id 14: the operand converted to an element type.
  using Conversion = lang::core::tmpl::Conversion<ConstantExpr>;
  /// id 15: the operand as an array.
  using ToArray = lang::core::tmpl::ToArray<ConstantExpr>;
  /// The number of alternatives, 29.
  static constexpr std::uint64_t kAlternatives = Alternatives::size;

  using Family::Family;
  /// The empty tuple constant.
  ConstantExpr() noexcept : Family(lang::core::Constant()) {}
  /// Copies the alternative; everything below it is shared.
  ConstantExpr(ConstantExpr const&) = default;
  /// Moves the alternative; the source may only be destroyed or assigned.
  ConstantExpr(ConstantExpr&&) = default;
  /// By copy.
  ConstantExpr& operator=(ConstantExpr const&) = default;
  /// By move.
  ConstantExpr& operator=(ConstantExpr&&) = default;
  /// A chain of single operands held only here comes down one link after
  /// another rather than inside each other.
  ~ConstantExpr();
};

/// A list of constant expressions: the shared copy-on-write vector.
using ConstantExprs = lang::core::tmpl::Expressions<ConstantExpr>;

/// True only for a lang::core::Constant holding a scalar.
DATA2_CORE_API bool is_scalar_constant(ConstantExpr const& e);

/// @name Operands of constant expressions
/// @{

/// The node's operands, and the node rebuilt around new ones (same alternative,
/// the other fields carried over). The rebuild checks the count first and
/// throws the array library's InvalidExpressions1, InvalidExpressionsN or
/// InvalidOpArity before anything is built. The leaves and ids 16 to 25 have
/// no operands (the fields of Replace and Pad are not operands).
DATA2_CORE_API ConstantExprs operands(ConstantExpr const& e);
DATA2_CORE_API ConstantExpr operands(ConstantExpr const& e, ConstantExprs const& children);
DATA2_CORE_API ConstantExprs operands(ConvertDataType const& e);
DATA2_CORE_API ConvertDataType operands(ConvertDataType const& e,
                                        lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ConvertUnit const& e);
DATA2_CORE_API ConvertUnit operands(ConvertUnit const& e,
                                    lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ColonLength const& e);
/// @}
/// Two elements give start and stop, three start, step and stop; any other
/// count throws InvalidExpressionsN with (2, count).
DATA2_CORE_API ColonLength operands(ColonLength const& e, ConstantExprs const& children);

/// @name Node protocol of ConstantExpr
/// @{

/// The node protocol: compare gives 0 equal, 1 less, 2 greater, and 3 when a
/// double is NaN on exactly one side somewhere below; the 3 is passed up unchanged.
/// Alternatives order by id, then by their fields in order; the fingerprint
/// is the 8-byte id, then the fields' bytes.
DATA2_CORE_API std::uint8_t compare(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API bool operator==(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(ConstantExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, ConstantExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(ConstantExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(ConstantExpr const& a, ConstantExpr const& b);
/// @}

/// Writes e in a context of binding level precedence (2^64 - 1 at the top) at
/// operand slot position; operator<< is the top-level form. The text is for
/// people: nothing reads it back. Numbers in it are plain decimal
/// whatever the locale and the stream's flags.
/// @param os the stream written to
/// @param e the expression
/// @param precedence the binding level of the context, as the array library
///   numbers its operators (smaller binds tighter); 2^64 - 1 at the top
/// @param position the operand slot in that context, 0 for the first
DATA2_CORE_API std::ostream& output(std::ostream& os, ConstantExpr const& e,
                                    std::uint64_t precedence, std::uint64_t position);
/// @name Text forms of constant expressions
/// @{

/// The top-level form, as `output(os, e, 2^64 - 1, 0)` writes it: the array
/// library's forms for its leaves and templates, and `value{$1}`,
/// `replace{...}`, `pad<2>(...)`, `from_data_type{...}`, `from_size{...}`,
/// `ndim{...}`, `unitless{...}`, `affine{...}`, `equivalent{a, b}`,
/// `convert_data_type{...}`, `convert_unit{...}` and `colon_length{...}` for
/// this library's nodes.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConstantExpr const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ArgValue const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Replace const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Pad const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromDataType const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromSize const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, NDim const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Unitless const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Affine const& e);
/// @}
/// `first <:> second`, in parentheses when the context binds tighter than
/// every operator of the array library.
DATA2_CORE_API std::ostream& output(std::ostream& os, CommensurateUnit const& e,
                                    std::uint64_t precedence, std::uint64_t position);
/// `equivalent{first, second}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, EquivalentUnit const& e);
/// `convert_data_type{type, in}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertDataType const& e);
/// `convert_unit{from, to, in}`.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertUnit const& e);
/// `colon_length{start, step, stop}`, without the step when there is none.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ColonLength const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ConstantExpr);
