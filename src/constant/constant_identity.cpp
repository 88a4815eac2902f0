// compare, equality, hash, fingerprint and annotation stripping of constant
// expressions. Each alternative states its fields in canonical order once
// (Traits<T>::fields); the operations in identity.hpp run over that list.
#include "identity.hpp"

namespace data2::core {

namespace ident {

using E = ConstantExpr;
using detail::Access;

// The one Leaf here: its operations are handed to lang::core and it has no fields list. Stripping
// does nothing and the comparison without annotations is plain equality, so both equalities agree
// for this alternative.
template <>
struct Traits<lang::core::Constant> {
  static constexpr Kind kind = Kind::Leaf;
  static std::uint64_t hash(lang::core::Constant const& c) { return lang::core::hash_value(c); }
  static std::uint8_t compare(lang::core::Constant const& a, lang::core::Constant const& b) {
    return lang::core::compare(a, b);
  }
  static bool equal(lang::core::Constant const& a, lang::core::Constant const& b) { return a == b; }
  static bool eia(lang::core::Constant const& a, lang::core::Constant const& b) { return a == b; }
  static void fingerprint(Sink& s, lang::core::Constant const& c) {
    lang::core::incorporate_data(s, c);
  }
  static void strip(lang::core::Constant&) {}
};

template <>
struct Traits<lang::core::Colon> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(lang::core::Colon const& x) {
    // The braces make each bound a std::uint64_t temporary, which fields_of stores by value and
    // which picks the plain-number overloads. Comparison goes start, step, stop: 1:1:5 against
    // 1:2:3 ties on start and gives 1 on step, so stop is not looked at.
    return fields_of(std::uint64_t{x.start()}, std::uint64_t{x.step()}, std::uint64_t{x.stop()});
  }
  // Three plain numbers leave nothing to strip, and strip_alt has already cleared the node's hash
  // slot before it calls this.
  static void strip(lang::core::Colon&) {}
};

template <>
struct Traits<lang::core::Eye> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(lang::core::Eye const& x) {
    // The type number decides before the size does, both in comparison and in the order of the
    // fingerprint bytes.
    return fields_of(std::int32_t{x.type()}, x.size());
  }
  static void strip(lang::core::Eye&) {}
};

template <>
struct Traits<lang::core::UniformArray> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(lang::core::UniformArray const& x) {
    // The scalar travels with its own slot, so its hash can be reused apart from the hash of the
    // whole node.
    return fields_of(ScalarC{x.value(), x.value_hash()}, x.size());
  }
  // This node has two slots: strip_alt clears hash(), and value_hash() has to be cleared here.
  static void strip(lang::core::UniformArray& x) { x.value_hash().reset(); }
};

template <>
struct Traits<E::Op> {
  static constexpr Kind kind = Kind::Inline;
  // With equal op, operands (a, b) against (a, b, c) compare as 1, because the shorter list is a
  // prefix.
  static auto fields(E::Op const& x) { return fields_of(std::int32_t{x.op()}, list(x.operands())); }
  static void strip(E::Op& x) {
    // ListM binds to the node's own list, so operands() has to give a mutable reference here;
    // strip_list assigns the rebuilt list through it.
    strip_fields(ListM<lang::core::tmpl::Expressions1<E>>{x.operands()});
  }
};

// Accumulations and extrema: kind, dimension, operand.
template <class T>
struct Reduction {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(T const& x) {
    return fields_of(std::int32_t{x.kind()}, std::uint64_t{x.dim()}, x.operand_ptr());
  }
  // operand_ptr() has to return the node's own pointer by reference, as strip_single may point it
  // at a private copy. Kind and dimension are left out because they are plain numbers, which
  // strip_field does not handle.
  static void strip(T& x) { strip_fields(x.operand_ptr()); }
};
template <>
struct Traits<E::Accum> : Reduction<E::Accum> {};
// The field list is the same as for E::Accum. An accumulation and an extremum with equal fields
// are kept apart by the alternative id, which the node functions compare and mix into the hash.
template <>
struct Traits<E::Extrema> : Reduction<E::Extrema> {};

// Conditionals and block indexing: the fixed-length operand list.
template <class T, std::size_t N>
struct Fixed {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(T const& x) { return fields_of(list(x.operands())); }
  static void strip(T& x) {
    // N serves only to name the list type that the stripped elements are converted back to; it has
    // to match what operands() returns, or ListM cannot bind.
    strip_fields(ListM<lang::core::tmpl::ExpressionsN<E, N>>{x.operands()});
  }
};
template <>
struct Traits<E::Conditional> : Fixed<E::Conditional, 3> {};
template <>
struct Traits<E::BlockIndex> : Fixed<E::BlockIndex, 2> {};

template <class T>
struct Indexed {
  static constexpr Kind kind = Kind::Inline;
  // The array comes first, so the indices are compared only when the arrays tie.
  static auto fields(T const& x) { return fields_of(x.array_ptr(), list(x.indices())); }
  static void strip(T& x) {
    strip_fields(x.array_ptr(), ListM<lang::core::tmpl::Expressions1<E>>{x.indices()});
  }
};
template <>
struct Traits<E::ArrayIndex> : Indexed<E::ArrayIndex> {};
template <>
struct Traits<E::ScalarIndex> : Indexed<E::ScalarIndex> {};

template <>
struct Traits<E::Concatenate> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(E::Concatenate const& x) {
    return fields_of(std::uint64_t{x.dim()}, list(x.operands()));
  }
  static void strip(E::Concatenate& x) {
    strip_fields(ListM<lang::core::tmpl::Expressions1<E>>{x.operands()});
  }
};

template <class T>
struct Shaped {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(T const& x) { return fields_of(x.size(), x.operand_ptr()); }
  // The size takes part in identity but holds nothing to strip.
  static void strip(T& x) { strip_fields(x.operand_ptr()); }
};
template <>
struct Traits<E::Reshape> : Shaped<E::Reshape> {};
template <>
struct Traits<E::Repmat> : Shaped<E::Repmat> {};

template <>
struct Traits<E::Conversion> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(E::Conversion const& x) {
    return fields_of(std::int32_t{x.type()}, x.operand_ptr());
  }
  static void strip(E::Conversion& x) { strip_fields(x.operand_ptr()); }
};

template <>
struct Traits<E::ToArray> {
  static constexpr Kind kind = Kind::Inline;
  // A single field still goes through the hash chain: the slot keeps combine(0, operand hash), not
  // the operand's hash itself.
  static auto fields(E::ToArray const& x) { return fields_of(x.operand_ptr()); }
  static void strip(E::ToArray& x) { strip_fields(x.operand_ptr()); }
};

template <>
struct Traits<ArgValue> {
  static constexpr Kind kind = Kind::Inline;
  static auto fields(ArgValue const& x) { return fields_of(x.arg()); }
  static void strip(ArgValue& x) { strip_fields(x.arg()); }
};

template <>
struct Traits<Replace> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(Replace const& x) {
    // r refers into the shared record and the tuple refers to r's fields, so the tuple may be used
    // only while x is alive.
    auto const& r = Access::get(x);
    return fields_of(r.array, r.indices, r.values);
  }
  // Takes the record and not the handle: strip_alt has by then called unshare and cleared the
  // record's hash, so the fields can be written directly.
  static void strip(rec::Replace& r) { strip_fields(r.array, r.indices, r.values); }
};

template <>
struct Traits<Pad> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(Pad const& x) {
    auto const& r = Access::get(x);
    return fields_of(std::uint64_t{r.dim}, r.array, r.size, r.value);
  }
  static void strip(rec::Pad& r) { strip_fields(r.array, r.size, r.value); }
};

template <>
struct Traits<FromDataType> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(FromDataType const& x) { return fields_of(Access::get(x).dataType); }
  static void strip(rec::FromDataType& r) { strip_fields(r.dataType); }
};

template <class T>
struct SizeBased {
  static constexpr Kind kind = Kind::Record;
  static auto fields(T const& x) { return fields_of(Access::get(x).size); }
  // rec::of_t names the record type behind the handle T, which lets one strip serve both FromSize
  // and NDim.
  static void strip(rec::of_t<T>& r) { strip_fields(r.size); }
};
template <>
struct Traits<FromSize> : SizeBased<FromSize> {};
template <>
struct Traits<NDim> : SizeBased<NDim> {};

template <class T>
struct OneUnit {
  static constexpr Kind kind = Kind::Record;
  static auto fields(T const& x) { return fields_of(Access::get(x).expr); }
  static void strip(rec::of_t<T>& r) { strip_fields(r.expr); }
};
template <>
struct Traits<Unitless> : OneUnit<Unitless> {};
template <>
struct Traits<Affine> : OneUnit<Affine> {};

template <class T>
struct TwoUnits {
  static constexpr Kind kind = Kind::Record;
  static auto fields(T const& x) {
    auto const& r = Access::get(x);
    // The order of the pair counts: for unequal u and v, (u, v) is not equal to (v, u), since
    // first is matched only with first.
    return fields_of(r.first, r.second);
  }
  static void strip(rec::of_t<T>& r) { strip_fields(r.first, r.second); }
};
template <>
struct Traits<CommensurateUnit> : TwoUnits<CommensurateUnit> {};
template <>
struct Traits<EquivalentUnit> : TwoUnits<EquivalentUnit> {};

template <>
struct Traits<ConvertDataType> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(ConvertDataType const& x) {
    auto const& r = Access::get(x);
    return fields_of(r.dataType, r.in);
  }
  static void strip(rec::ConvertDataType& r) { strip_fields(r.dataType, r.in); }
};

template <>
struct Traits<ConvertUnit> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(ConvertUnit const& x) {
    auto const& r = Access::get(x);
    return fields_of(r.fromUnit, r.toUnit, r.in);
  }
  static void strip(rec::ConvertUnit& r) { strip_fields(r.fromUnit, r.toUnit, r.in); }
};

template <>
struct Traits<ColonLength> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(ColonLength const& x) {
    auto const& r = Access::get(x);
    return fields_of(r.start, r.step, r.stop);
  }
  static void strip(rec::ColonLength& r) { strip_fields(r.start, r.step, r.stop); }
};

}  // namespace ident

// Gives 0 for equal, 1 when a comes first, 2 when b does and 3 for unordered. The templates in
// ident come back to these functions for nested expressions through argument-dependent lookup, so
// they have to stay in the namespace of ConstantExpr. The Traits specializations have to stand
// above the first use that instantiates them.
std::uint8_t compare(ConstantExpr const& a, ConstantExpr const& b) {
  return ident::compare_node(a, b);
}
// May fill hash slots inside a and b although both are const, because Inline alternatives compare
// cached hashes first.
bool operator==(ConstantExpr const& a, ConstantExpr const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(ConstantExpr const& e) { return ident::hash_node(e); }
void incorporate_data(Sink& sink, ConstantExpr const& e) { ident::fp_node(sink, e); }
void strip_annotation_inplace(ConstantExpr& e) { ident::strip_node(e); }
bool equal_ignore_annotation(ConstantExpr const& a, ConstantExpr const& b) {
  return ident::eia_node(a, b);
}

}  // namespace data2::core
