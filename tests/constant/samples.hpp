// Sample nodes of the constant, type and unit families for the tests: one of
// each of the 29 constant-expression alternatives, at the index of its id.
#pragma once

#include <data2/core.hpp>

#include <dorn/table_string.hpp>

#include "fingerprint.hpp"
#include "peer.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace samples {

using namespace data2::core;
using E = ConstantExpr;

// The cast keeps the low 8 bits, so p must be at most 255; 256 would give position 0.
inline ArgSpec pos(unsigned p) { return ArgSpec(ArgIndex(static_cast<std::uint8_t>(p))); }
inline ArgSpec name(char const* n) {
  // The length is counted up to the terminating zero, so n must be null-terminated.
  return ArgSpec(dorn::detail::ZelIdCheck{}(n, std::char_traits<char>::length(n)));
}
// Different positions give unequal leaves, which lets a test see where each operand ended up.
inline E val(unsigned p) { return ArgValue(pos(p)); }
inline E num(double d) { return lang::core::Constant(d); }
inline TypeExpr targ(unsigned p) { return TypeExpr(pos(p)); }
inline UnitExpr unit_of(unsigned p) { return UnitOf(targ(p)); }
// Factors are kept as given: a product inside f stays one factor, a single factor still makes a
// product, and an empty f gives a value equal to the default UnitExpr.
inline UnitExpr product(std::vector<UnitExpr> f) {
  UnitExprs l;
  for (auto& u : f) l.push_back(u);
  return UnitProduct(l);
}
inline lang::core::ArraySize size23() { return lang::core::ArraySize{2, 3}; }

// One node per alternative, in id order; built from fresh parts on every
// call, so that two calls give equal trees that share no storage.
inline std::vector<E> all() {
  namespace lc = lang::core;
  // Tests use literal positions in this list, so inserting, dropping or moving a node shifts the
  // ones they refer to.
  std::vector<E> v;
  v.push_back(lc::Constant(2.5));
  v.push_back(lc::Colon(1, 2, 9));
  v.push_back(lc::Eye(lc::type::DOUBLE, size23()));
  v.push_back(lc::UniformArray(lc::ScalarConstant(5), size23()));
  v.push_back(E::Op(lc::op::ADD, {val(1), num(1)}));
  v.push_back(E::Accum(lc::accum::SUM, 2, val(1)));
  v.push_back(E::Extrema(lc::extrema::MAX, 1, val(2)));
  v.push_back(E::Conditional({val(1), val(2), val(3)}));
  v.push_back(E::BlockIndex({val(1), val(2)}));
  v.push_back(E::ArrayIndex(val(1), {val(2), val(3)}));
  v.push_back(E::ScalarIndex(val(1), {val(2)}));
  v.push_back(E::Concatenate(2, {val(1), val(2)}));
  v.push_back(E::Reshape(size23(), val(1)));
  v.push_back(E::Repmat(lc::ArraySize{1, 4}, val(1)));
  v.push_back(E::Conversion(lc::type::INTEGER, val(1)));
  v.push_back(E::ToArray(val(1)));
  v.push_back(Replace(val(1), val(2), val(3)));
  v.push_back(Pad(2, val(1), val(2), val(3)));
  v.push_back(ArgValue(name("gain")));
  v.push_back(FromDataType(DataTypeOf(targ(1))));
  v.push_back(FromSize(SizeOf(targ(1))));
  v.push_back(NDim(SizeExpr(val(2))));
  v.push_back(Unitless(unit_of(1)));
  v.push_back(Affine(UnitQuotient(unit_of(1), TimeUnit())));
  v.push_back(CommensurateUnit(unit_of(1), unit_of(2)));
  v.push_back(EquivalentUnit(unit_of(1), TimeUnit()));
  v.push_back(ConvertDataType(ConcreteDataType(lc::type::DOUBLE), val(1)));
  v.push_back(ConvertUnit(unit_of(1), TimeUnit(), val(3)));
  // Built with a step, so operands() yields three entries for this node.
  v.push_back(ColonLength(val(1), val(2), val(3)));
  return v;
}

inline std::string text(E const& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

using d2test::fingerprint;

// Writes two digits per byte with a space between bytes: the bytes 01 and 78 give "01 78", and
// empty input gives an empty string.
inline std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  // As plain char, a byte of 0x80 or more could be negative, and c >> 4 would then index before
  // the table.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace samples
