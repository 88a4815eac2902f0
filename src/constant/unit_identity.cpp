// Identity operations of unit expressions. Products keep their factors as
// written: no normal form, so order and nesting take part in every operation.
#include "identity.hpp"

namespace data2::core {

namespace ident {

using detail::Access;

template <>
struct Traits<UnitProduct> {
  // Unlike the Record kinds below, the factors are read through the node's own exprs(), and strip
  // receives the node itself.
  static constexpr Kind kind = Kind::Inline;
  static auto fields(UnitProduct const& x) { return fields_of(list(x.exprs())); }
  // Strip names its fields separately from fields(), so a field added to one has to be added to
  // the other, or stripping would pass it by.
  static void strip(UnitProduct& x) { strip_fields(ListM<UnitExprs>{x.exprs()}); }
};

template <>
struct Traits<UnitQuotient> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(UnitQuotient const& x) {
    auto const& r = Access::get(x);
    // Numerator first: a/b lists (a, b) and b/a lists (b, a), so the two stay distinct, and
    // nothing is cancelled or reduced.
    return fields_of(r.num, r.den);
  }
  // Works on the record, not on the handle that fields() opens through Access::get.
  static void strip(rec::UnitQuotient& r) { strip_fields(r.num, r.den); }
};

template <>
struct Traits<UnitPower> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(UnitPower const& x) {
    auto const& r = Access::get(x);
    return fields_of(r.base, r.exponent);
  }
  static void strip(rec::UnitPower& r) { strip_fields(r.base, r.exponent); }
};

template <>
struct Traits<UnitOf> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(UnitOf const& x) { return fields_of(Access::get(x).expr); }
  static void strip(rec::UnitOf& r) { strip_fields(r.expr); }
};

template <>
struct Traits<CommonUnit> {
  static constexpr Kind kind = Kind::Record;
  static auto fields(CommonUnit const& x) {
    auto const& r = Access::get(x);
    // The pair is listed as stored, not sorted, so swapping two different units gives a different
    // field list.
    return fields_of(r.first, r.second);
  }
  static void strip(rec::CommonUnit& r) { strip_fields(r.first, r.second); }
};

// No content: hash 0, nothing cached, all time units equal.
template <>
struct Traits<TimeUnit> {
  static constexpr Kind kind = Kind::Leaf;
  static std::uint64_t hash(TimeUnit const&) { return 0; }
  // 0 means neither side orders first; it has to agree with equal() and with the constant hash,
  // since equal values must hash alike.
  static std::uint8_t compare(TimeUnit const&, TimeUnit const&) { return 0; }
  static bool equal(TimeUnit const&, TimeUnit const&) { return true; }
  static bool eia(TimeUnit const&, TimeUnit const&) { return true; }
  // Adds no bytes to the sink.
  static void fingerprint(Sink&, TimeUnit const&) {}
  static void strip(TimeUnit&) {}
};

}  // namespace ident

// These entry points stay below the specializations above, because a specialization must be
// declared before any use that would instantiate it.
std::uint8_t compare(UnitExpr const& a, UnitExpr const& b) { return ident::compare_node(a, b); }
bool operator==(UnitExpr const& a, UnitExpr const& b) { return ident::equal_node(a, b); }
std::uint64_t hash_value(UnitExpr const& e) { return ident::hash_node(e); }
void incorporate_data(Sink& sink, UnitExpr const& e) { ident::fp_node(sink, e); }
void strip_annotation_inplace(UnitExpr& e) { ident::strip_node(e); }
bool equal_ignore_annotation(UnitExpr const& a, UnitExpr const& b) { return ident::eia_node(a, b); }

}  // namespace data2::core
