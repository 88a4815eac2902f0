// The shared records behind the record nodes of the constant, type and unit
// families, and the field list of every alternative of those families, from
// which the protocol walks derive compare, equality, hash, fingerprint and
// strip. Fields are listed in canonical order.
#pragma once

#include <data2/core/constant_expr.hpp>
#include <data2/core/type_expr.hpp>
#include <data2/core/unit_expr.hpp>

#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>
#include <lang/core/hash_slot.hpp>

#include "core/fields.hpp"

#include <cstdint>
#include <optional>
#include <tuple>

namespace data2::core {

namespace rec {

// Inside this namespace the bare name Replace means the record itself, so handle has to be written
// core::Replace to name the node that wraps it. The records below follow the same pattern, and
// their members stand in the order in which the Fields lists walk them.
struct DATA2_CORE_API Replace : detail::Record {
  using handle = core::Replace;
  ConstantExpr array, indices, values;
};
struct DATA2_CORE_API Pad : detail::Record {
  using handle = core::Pad;
  // The zero initialiser matters because dim is a plain integer: without it a default-built record
  // would hash and compare an indeterminate value.
  unsigned long dim = 0;
  ConstantExpr array, size, value;
};
struct DATA2_CORE_API FromDataType : detail::Record {
  using handle = core::FromDataType;
  DataTypeExpr dataType;
};
struct DATA2_CORE_API FromSize : detail::Record {
  using handle = core::FromSize;
  SizeExpr size;
};
struct DATA2_CORE_API NDim : detail::Record {
  using handle = core::NDim;
  SizeExpr size;
};
struct DATA2_CORE_API Unitless : detail::Record {
  using handle = core::Unitless;
  UnitExpr expr;
};
struct DATA2_CORE_API Affine : detail::Record {
  using handle = core::Affine;
  UnitExpr expr;
};
struct DATA2_CORE_API CommensurateUnit : detail::Record {
  using handle = core::CommensurateUnit;
  UnitExpr first, second;
};
struct DATA2_CORE_API EquivalentUnit : detail::Record {
  using handle = core::EquivalentUnit;
  UnitExpr first, second;
};
struct DATA2_CORE_API ConvertDataType : detail::Record {
  using handle = core::ConvertDataType;
  DataTypeExpr dataType;
  ConstantExpr in;
};
// Here a constant holds units, while UnitPower below holds a constant, so the families refer to
// one another in a cycle. A walk begun on a constant can therefore pass through units and come
// back to constants.
struct DATA2_CORE_API ConvertUnit : detail::Record {
  using handle = core::ConvertUnit;
  UnitExpr fromUnit, toUnit;
  ConstantExpr in;
};
struct DATA2_CORE_API ColonLength : detail::Record {
  using handle = core::ColonLength;
  ConstantExpr start;
  // An absent step is a state of its own and is not filled in with a default, so a range without a
  // step and the same range with an explicit step of 1 are different nodes.
  std::optional<ConstantExpr> step;
  ConstantExpr stop;
};
struct DATA2_CORE_API TypeCtor : detail::Record {
  using handle = core::TypeCtor;
  DataTypeExpr dataType;
  SizeExpr size;
  UnitExpr unit;
};
struct DATA2_CORE_API DataTypeOf : detail::Record {
  using handle = core::DataTypeOf;
  TypeExpr expr;
};
struct DATA2_CORE_API CommonDataType : detail::Record {
  using handle = core::CommonDataType;
  DataTypeExpr t1, t2;
};
struct DATA2_CORE_API SizeOf : detail::Record {
  using handle = core::SizeOf;
  TypeExpr expr;
};
struct DATA2_CORE_API UnitQuotient : detail::Record {
  using handle = core::UnitQuotient;
  UnitExpr num, den;
};
struct DATA2_CORE_API UnitPower : detail::Record {
  using handle = core::UnitPower;
  UnitExpr base;
  // The exponent is a whole constant expression, not a number, so the identity of a unit depends
  // on the constant's rules. With uniform arrays as exponents, an integer 2 and a double 2.0
  // differ, because scalars of different alternatives are never equal.
  ConstantExpr exponent;
};
struct DATA2_CORE_API UnitOf : detail::Record {
  using handle = core::UnitOf;
  TypeExpr expr;
};
struct DATA2_CORE_API CommonUnit : detail::Record {
  using handle = core::CommonUnit;
  UnitExpr first, second;
};

}  // namespace rec

namespace detail {

// ---------------------------------------------------------------- leaves of the array library

std::uint8_t leaf_cmp(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b);
bool leaf_eq(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b);
// Runs the same == as leaf_eq, so at this leaf ignoring annotations makes no difference to the
// answer.
bool leaf_eia(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b);
std::uint64_t leaf_hash(Ref<lang::core::Constant const> a);
void leaf_fp(Sink& sink, Ref<lang::core::Constant const> a);

// Sizes: the number of dimensions, then each extent, 8 bytes each.
std::uint8_t leaf_cmp(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b);
bool leaf_eq(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b);
bool leaf_eia(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b);
std::uint64_t leaf_hash(Ref<lang::core::ArraySize const> a);
// The leading count marks where the extents end: a size of 2 by 3 writes 2, 2, 3, which is 24
// bytes, and a size with no dimensions writes just a 0.
void leaf_fp(Sink& sink, Ref<lang::core::ArraySize const> a);

// The value of a uniform array with the cache slot beside it. Two NaNs are
// equal and compare 0; NaN against a number compares 3 (unordered), which is
// passed up as the result of the whole comparison.
struct Scalar {
  // Both pointers are borrowed from the array node and dereferenced without a null check, so a
  // Scalar must not outlive the node it was built from.
  lang::core::ScalarConstant const* value;
  // The pointee is const, yet leaf_hash stores into it and leaf_strip resets it. The slot is a
  // cache and not part of the value, so filling it leaves equality and ordering unchanged.
  lang::core::detail::HashSlot const* slot;
};
std::uint8_t leaf_cmp(Val<Scalar> a, Val<Scalar> b) noexcept;
// Rejects on differing hashes first, which fills both slots as a side effect. Equal hashes prove
// nothing on their own, so the alternatives and values are compared afterwards.
bool leaf_eq(Val<Scalar> a, Val<Scalar> b) noexcept;
// Goes straight to the values and leaves the slots alone, unlike leaf_eq, but gives equality the
// same meaning: same alternative and a comparison result of 0.
bool leaf_eia(Val<Scalar> a, Val<Scalar> b) noexcept;
// A slot reading 0 means not computed yet, so a hash that came out as 0 would be worked out again
// on the next call. The index of the alternative is mixed in after the value word. That separates
// an integer -1, sign-extended to 2^64 - 1, from positive infinity, which has the same word.
std::uint64_t leaf_hash(Val<Scalar> a) noexcept;
// For example, a true boolean writes the 8-byte 1 and then one byte 1, 9 bytes in all, while a
// 32-bit integer takes 12 bytes.
void leaf_fp(Sink& sink, Val<Scalar> a);
// Drops the cached hash and keeps the value, so the next leaf_hash computes it afresh.
void leaf_strip(Val<Scalar> a) noexcept;

// ---------------------------------------------------------------- field lists

template <class Node, class R>
struct RecordFields {
  static constexpr Cache cache = Cache::Record;
  // Dereferences the holder without a check, so the node must own a record before a walk reaches
  // it. The result is const because the record may be shared between nodes. Code that changes a
  // field has to go through unshare instead.
  static R const& rec(Node const& x) noexcept { return *x.rec_.get(); }
  static R& unshare(Node& x) { return x.rec_.unshare(); }
  static Shared<R>& handle(Node& x) noexcept { return x.rec_; }
};

// A leaf handled whole by its own library.
template <class T>
struct LeafFields {
  static constexpr Cache cache = Cache::None;
  // Marks a list with a single entry that stands for the whole alternative. No cache is named
  // here, since the value's own library answers for its hash.
  static constexpr bool transparent = true;
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x));
  }
};

// A family node held inline as an alternative: its own hash is the content.
template <class T>
struct NodeFields {
  static constexpr Cache cache = Cache::None;
  static constexpr bool transparent = true;
  template <class X>
  static auto of(X& x) {
    // Uses child and not leaf, so the nested node is handled by its own family's operations,
    // including whatever hash it already keeps.
    return std::tuple(child(x));
  }
};

// The templates of the array library cache their hash in a slot of their own.
template <class T>
struct TemplateFields {
  static constexpr Cache cache = Cache::Inline;
  // Returns a reference to the slot inside the node, not a copy, so a hash computed during a walk
  // over a const node can be kept there.
  static lang::core::detail::HashSlot const& slot(T const& x) noexcept { return x.hash(); }
};

using E = ConstantExpr;

template <>
struct Fields<lang::core::Constant> : LeafFields<lang::core::Constant> {};

template <>
struct Fields<lang::core::Colon> : TemplateFields<lang::core::Colon> {
  // X can deduce to a const or a plain type, so one list serves the reading walks and the
  // stripping one. The other lists rely on the same trick.
  template <class X>
  static auto of(X& x) {
    // The tuple order is the comparison order: 0:1:5 against 0:2:3 is settled by the step, before
    // the stops are looked at. The step is always present here, unlike in ColonLength.
    return std::tuple(val(x.start()), val(x.step()), val(x.stop()));
  }
};

template <>
struct Fields<lang::core::Eye> : TemplateFields<lang::core::Eye> {
  template <class X>
  static auto of(X& x) {
    // The element type takes part along with the shape, so two identities of equal size but
    // different type are different constants.
    return std::tuple(val(x.type()), leaf(x.size()));
  }
};

template <>
struct Fields<lang::core::UniformArray> : TemplateFields<lang::core::UniformArray> {
  template <class X>
  static auto of(X& x) {
    // Two caches meet here: the slot from TemplateFields covers the whole node, and value_hash
    // covers the scalar alone. Taking addresses works because both accessors refer to storage
    // inside x, which must stay alive while the tuple is in use.
    return std::tuple(val(Scalar{&x.value(), &x.value_hash()}), leaf(x.size()));
  }
};

template <>
struct Fields<E::Op> : TemplateFields<E::Op> {
  template <class X>
  static auto of(X& x) {
    // Operands are taken as stored, with no sorting for commutative operators, so a + b and b + a
    // are different nodes.
    return std::tuple(val(x.op()), list(x.operands()));
  }
};

// Accumulations and extrema: kind, dimension, operand.
template <class T>
struct ReductionFields : TemplateFields<T> {
  template <class X>
  static auto of(X& x) {
    // The operand is reached through its pointer, hence single where an inline node would use
    // child. Kind and dimension come first, so reductions that differ there are told apart before
    // the operand is descended into.
    return std::tuple(val(x.kind()), val(x.dim()), single(x.operand_ptr()));
  }
};
template <>
struct Fields<E::Accum> : ReductionFields<E::Accum> {};
template <>
struct Fields<E::Extrema> : ReductionFields<E::Extrema> {};

// Conditionals and block indexing: the fixed-length operand list.
template <class T>
struct FixedFields : TemplateFields<T> {
  template <class X>
  static auto of(X& x) {
    // The tuple carries no tag. A Conditional and a BlockIndex with the same operands yield the
    // same list, and telling them apart rests on which alternative the family node holds.
    return std::tuple(list(x.operands()));
  }
};
template <>
struct Fields<E::Conditional> : FixedFields<E::Conditional> {};
template <>
struct Fields<E::BlockIndex> : FixedFields<E::BlockIndex> {};

template <class T>
struct IndexedFields : TemplateFields<T> {
  template <class X>
  static auto of(X& x) {
    return std::tuple(single(x.array_ptr()), list(x.indices()));
  }
};
template <>
struct Fields<E::ArrayIndex> : IndexedFields<E::ArrayIndex> {};
template <>
struct Fields<E::ScalarIndex> : IndexedFields<E::ScalarIndex> {};

template <>
struct Fields<E::Concatenate> : TemplateFields<E::Concatenate> {
  template <class X>
  static auto of(X& x) {
    // The dimension is part of the identity: joining the same operands along another dimension
    // gives a different node.
    return std::tuple(val(x.dim()), list(x.operands()));
  }
};

template <class T>
struct ShapedFields : TemplateFields<T> {
  template <class X>
  static auto of(X& x) {
    // The target shape precedes the operand, so reshaping one operand to 2 by 3 and to 3 by 2
    // gives different nodes although both have 6 elements.
    return std::tuple(leaf(x.size()), single(x.operand_ptr()));
  }
};
template <>
struct Fields<E::Reshape> : ShapedFields<E::Reshape> {};
template <>
struct Fields<E::Repmat> : ShapedFields<E::Repmat> {};

template <>
struct Fields<E::Conversion> : TemplateFields<E::Conversion> {
  template <class X>
  static auto of(X& x) {
    return std::tuple(val(x.type()), single(x.operand_ptr()));
  }
};

template <>
struct Fields<E::ToArray> : TemplateFields<E::ToArray> {
  template <class X>
  static auto of(X& x) {
    return std::tuple(single(x.operand_ptr()));
  }
};

template <>
struct Fields<Replace> : RecordFields<Replace, rec::Replace> {
  template <class R>
  static auto of(R& r) {
    // Changing this order would change the ordering, hashes and fingerprints of existing
    // expressions, so it must be kept even if the record's members are rearranged.
    return std::tuple(child(r.array), child(r.indices), child(r.values));
  }
};

template <>
struct Fields<Pad> : RecordFields<Pad, rec::Pad> {
  template <class R>
  static auto of(R& r) {
    // The dimension is widened to 64 bits because unsigned long has 32 on some platforms. With the
    // fixed type it is hashed and written at one width everywhere, and the braces refuse a
    // conversion that could lose bits.
    return std::tuple(val(std::uint64_t{r.dim}), child(r.array), child(r.size), child(r.value));
  }
};

template <>
struct Fields<ArgValue> {
  static constexpr Cache cache = Cache::Inline;
  // This node keeps a HashCache member of its own, in place of the HashSlot that the array
  // library's templates expose through hash().
  static HashCache const& slot(ArgValue const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(child(x.arg_));
  }
};

template <>
struct Fields<FromDataType> : RecordFields<FromDataType, rec::FromDataType> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.dataType));
  }
};

template <>
struct Fields<FromSize> : RecordFields<FromSize, rec::FromSize> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.size));
  }
};
template <>
struct Fields<NDim> : RecordFields<NDim, rec::NDim> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.size));
  }
};

template <>
struct Fields<Unitless> : RecordFields<Unitless, rec::Unitless> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr));
  }
};
template <>
struct Fields<Affine> : RecordFields<Affine, rec::Affine> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr));
  }
};

template <>
struct Fields<CommensurateUnit> : RecordFields<CommensurateUnit, rec::CommensurateUnit> {
  template <class R>
  static auto of(R& r) {
    // The pair is not put into a normal order, so swapping first and second gives a different node
    // even if both ask the same question. EquivalentUnit, CommonUnit and CommonDataType behave the
    // same way.
    return std::tuple(child(r.first), child(r.second));
  }
};
template <>
struct Fields<EquivalentUnit> : RecordFields<EquivalentUnit, rec::EquivalentUnit> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.first), child(r.second));
  }
};

template <>
struct Fields<ConvertDataType> : RecordFields<ConvertDataType, rec::ConvertDataType> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.dataType), child(r.in));
  }
};

template <>
struct Fields<ConvertUnit> : RecordFields<ConvertUnit, rec::ConvertUnit> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.fromUnit), child(r.toUnit), child(r.in));
  }
};

// The step: absent orders first, hashes as 2^64 - 1 and writes no bytes.
template <>
struct Fields<ColonLength> : RecordFields<ColonLength, rec::ColonLength> {
  template <class R>
  static auto of(R& r) {
    // The step needs opt_child because it may be empty; plain child expects a node to be there.
    return std::tuple(child(r.start), opt_child(r.step), child(r.stop));
  }
};

// Argument references: positions cache their hash inline; identifiers are
// table strings, compared as signed bytes and hashed by the foundation.
template <>
struct Fields<ArgIndex> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(ArgIndex const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(val(x.position_));
  }
};
template <>
struct Fields<dorn::ZelId> : LeafFields<dorn::ZelId> {};

// Type expressions.
template <>
struct Fields<TypeCtor> : RecordFields<TypeCtor, rec::TypeCtor> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.dataType), child(r.size), child(r.unit));
  }
};
// The type of an argument: the ArgSpec's own hash is the content.
template <>
struct Fields<ArgSpec> : NodeFields<ArgSpec> {};

template <>
struct Fields<ConcreteDataType> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(ConcreteDataType const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    return std::tuple(val(x.type_));
  }
};
template <>
struct Fields<DataTypeOf> : RecordFields<DataTypeOf, rec::DataTypeOf> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr));
  }
};
template <>
struct Fields<CommonDataType> : RecordFields<CommonDataType, rec::CommonDataType> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.t1), child(r.t2));
  }
};

// A size given as a constant: the constant's own hash is the content.
template <>
struct Fields<ConstantExpr> : NodeFields<ConstantExpr> {};
template <>
struct Fields<SizeOf> : RecordFields<SizeOf, rec::SizeOf> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr));
  }
};

// Unit expressions keep their factors as written: no normal form, so order
// and nesting take part in every operation.
template <>
struct Fields<UnitProduct> {
  static constexpr Cache cache = Cache::Inline;
  static HashCache const& slot(UnitProduct const& x) noexcept { return x.hash_; }
  template <class X>
  static auto of(X& x) {
    // Nested products are not flattened: m * (s * kg) has two entries, the second a product
    // itself, and so differs from a flat list of three.
    return std::tuple(list(x.exprs_));
  }
};
template <>
struct Fields<UnitQuotient> : RecordFields<UnitQuotient, rec::UnitQuotient> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.num), child(r.den));
  }
};
template <>
struct Fields<UnitPower> : RecordFields<UnitPower, rec::UnitPower> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.base), child(r.exponent));
  }
};
template <>
struct Fields<UnitOf> : RecordFields<UnitOf, rec::UnitOf> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.expr));
  }
};
template <>
struct Fields<CommonUnit> : RecordFields<CommonUnit, rec::CommonUnit> {
  template <class R>
  static auto of(R& r) {
    return std::tuple(child(r.first), child(r.second));
  }
};
template <>
struct Fields<TimeUnit> {
  static constexpr Cache cache = Cache::None;
  template <class X>
  static auto of(X&) {
    // With no fields there is nothing to tell two values apart, so all TimeUnit nodes are equal,
    // and with so little to hash no cache is kept.
    return std::tuple();
  }
};

}  // namespace detail
}  // namespace data2::core
