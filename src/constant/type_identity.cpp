// Identity operations of argument references, type, data-type and size
// expressions, over the field lists of identity.hpp.
#include "identity.hpp"

#include <data2/core/arg_spec.hpp>

namespace data2::core {

namespace ident {

using detail::Access;

template <>
struct Traits<ArgIndex> {
  static constexpr Kind kind = Kind::Inline;
  // The braces reject a narrowing conversion, so if position() ever returned a wider type this
  // line would stop compiling instead of silently cutting positions down to 8 bits.
  static auto fields(ArgIndex const& x) { return fields_of(std::uint8_t{x.position()}); }
  // Empty because a position is a bare number with no annotation beneath it.
  static void strip(ArgIndex&) {}
};

// Identifiers: the foundation's ordering and hash of table strings.
template <>
struct Traits<dorn::ZelId> {
  // A leaf spells out its operations by hand in place of giving a field list, since the string
  // type brings its own hash and ordering.
  static constexpr Kind kind = Kind::Leaf;
  static std::uint64_t hash(dorn::ZelId const& z) { return z.hash(); }
  static std::uint8_t compare(dorn::ZelId const& a, dorn::ZelId const& b) {
    int const c = a.compare_(b);
    // Maps the sign of a three-way result to the codes used throughout: -5 becomes 1 for less, 7
    // becomes 2 for greater, and 0 stays equal. The unordered code 3 cannot arise from strings.
    return c < 0 ? 1 : (c > 0 ? 2 : 0);
  }
  static bool equal(dorn::ZelId const& a, dorn::ZelId const& b) { return a.compare_(b) == 0; }
  static bool eia(dorn::ZelId const& a, dorn::ZelId const& b) { return a.view() == b.view(); }
  // Feeds the characters themselves and not z.hash(), so the fingerprint does not depend on how
  // the string library hashes.
  static void fingerprint(Sink& s, dorn::ZelId const& z) { put_bytes(s, z.data(), z.size()); }
  static void strip(dorn::ZelId&) {}
};

template <>
struct Traits<TypeCtor> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(TypeCtor const& x) {
    auto const& r = Access::get(x);
    return fields_of(r.dataType, r.size, r.unit);
  }
  // Takes the record where the inline and transparent kinds take the node. It changes fields in
  // place, so the record passed in must be one the caller may modify. A field added to fields that
  // can carry annotations has to be added here too.
  static void strip(rec::TypeCtor& r) { strip_fields(r.dataType, r.size, r.unit); }
};

// The type of an argument: the ArgSpec's own hash is the content.
template <>
struct Traits<ArgSpec> {
  static constexpr Kind kind = Kind::Transparent;
  // Returns the node as its own single field. This does not recurse forever: these traits apply
  // when an ArgSpec sits inside a type expression, while the walk over the ArgSpec itself uses the
  // traits of ArgIndex or ZelId.
  static auto fields(ArgSpec const& x) { return fields_of(x); }
  static void strip(ArgSpec& x) { strip_annotation_inplace(x); }
};

template <>
struct Traits<ConcreteDataType> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(ConcreteDataType const& x) { return fields_of(std::int32_t{x.type()}); }
  static void strip(ConcreteDataType&) {}
};

// Shared by the nodes whose record has a single type expression named expr; rec::of_t finds the
// record type from the node type.
template <class T>
struct OfType {
  static constexpr Kind kind = Kind::Record;
  static auto fields(T const& x) { return fields_of(Access::get(x).expr); }
  static void strip(rec::of_t<T>& r) { strip_fields(r.expr); }
};
template <>
struct Traits<DataTypeOf> : OfType<DataTypeOf> {};
template <>
struct Traits<SizeOf> : OfType<SizeOf> {};

template <>
struct Traits<CommonDataType> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(CommonDataType const& x) {
    auto const& r = Access::get(x);
    // Order counts, so the common type of t1 and t2 is a different expression from that of t2 and
    // t1.
    return fields_of(r.t1, r.t2);
  }
  static void strip(rec::CommonDataType& r) { strip_fields(r.t1, r.t2); }
};

// A size given as a constant: the constant's own hash is the content.
template <>
struct Traits<ConstantExpr> {
  static constexpr Kind kind = Kind::Transparent;
  static auto fields(ConstantExpr const& x) { return fields_of(x); }
  // Hands over to the constant family's own stripping, which reaches annotations nested inside the
  // size constant.
  static void strip(ConstantExpr& x) { strip_annotation_inplace(x); }
};

}  // namespace ident

// ArgSpec is a family of its own: 0 ArgIndex, 1 ZelId.
std::uint8_t compare(ArgSpec const& a, ArgSpec const& b) { return ident::compare_node(a, b); }
bool operator==(ArgSpec const& a, ArgSpec const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(ArgSpec const& a) { return ident::hash_node(a); }
void incorporate_data(Sink& sink, ArgSpec const& a) { ident::fp_node(sink, a); }
void strip_annotation_inplace(ArgSpec& a) { ident::strip_node(a); }
bool equal_ignore_annotation(ArgSpec const& a, ArgSpec const& b) { return ident::eia_node(a, b); }

// The result can also be 3, unordered, when a size constant inside holds a NaN where the other
// side holds a number. Callers must not read a non-zero result as simply less or greater.
std::uint8_t compare(TypeExpr const& a, TypeExpr const& b) { return ident::compare_node(a, b); }
bool operator==(TypeExpr const& a, TypeExpr const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(TypeExpr const& e) { return ident::hash_node(e); }
void incorporate_data(Sink& sink, TypeExpr const& e) { ident::fp_node(sink, e); }
void strip_annotation_inplace(TypeExpr& e) { ident::strip_node(e); }
// Leaves both operands as they are, so it suits callers that cannot strip first.
bool equal_ignore_annotation(TypeExpr const& a, TypeExpr const& b) { return ident::eia_node(a, b); }

std::uint8_t compare(DataTypeExpr const& a, DataTypeExpr const& b) {
  return ident::compare_node(a, b);
}
bool operator==(DataTypeExpr const& a, DataTypeExpr const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(DataTypeExpr const& e) { return ident::hash_node(e); }
void incorporate_data(Sink& sink, DataTypeExpr const& e) { ident::fp_node(sink, e); }
void strip_annotation_inplace(DataTypeExpr& e) { ident::strip_node(e); }
bool equal_ignore_annotation(DataTypeExpr const& a, DataTypeExpr const& b) {
  return ident::eia_node(a, b);
}

std::uint8_t compare(SizeExpr const& a, SizeExpr const& b) { return ident::compare_node(a, b); }
// Equality is structural and evaluates nothing: a SizeOf is never equal to a constant, even if the
// type it refers to has exactly that size.
bool operator==(SizeExpr const& a, SizeExpr const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(SizeExpr const& e) { return ident::hash_node(e); }
void incorporate_data(Sink& sink, SizeExpr const& e) { ident::fp_node(sink, e); }
void strip_annotation_inplace(SizeExpr& e) { ident::strip_node(e); }
bool equal_ignore_annotation(SizeExpr const& a, SizeExpr const& b) { return ident::eia_node(a, b); }

}  // namespace data2::core
