// The node protocol of the constant, type, data-type, size, unit and argument
// families, each operation one walk over the field lists of records.hpp, and
// the leaves those families take from the array library.
#include "records.hpp"

#include "core/teardown.hpp"

#include <dorn/numeric.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace data2::core {

namespace detail {

// ---------------------------------------------------------------- constants and sizes

std::uint8_t leaf_cmp(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b) {
  return lang::core::compare(*a.v, *b.v);
}
bool leaf_eq(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b) {
  return *a.v == *b.v;
}
bool leaf_eia(Ref<lang::core::Constant const> a, Ref<lang::core::Constant const> b) {
  return *a.v == *b.v;
}
std::uint64_t leaf_hash(Ref<lang::core::Constant const> a) { return lang::core::hash_value(*a.v); }
void leaf_fp(Sink& sink, Ref<lang::core::Constant const> a) {
  lang::core::incorporate_data(sink, *a.v);
}

std::uint8_t leaf_cmp(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b) {
  return lang::core::compare(*a.v, *b.v);
}
bool leaf_eq(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b) {
  return *a.v == *b.v;
}
bool leaf_eia(Ref<lang::core::ArraySize const> a, Ref<lang::core::ArraySize const> b) {
  return *a.v == *b.v;
}
std::uint64_t leaf_hash(Ref<lang::core::ArraySize const> a) { return lang::core::hash_value(*a.v); }
void leaf_fp(Sink& sink, Ref<lang::core::ArraySize const> a) {
  put_u64(sink, a.v->size());
  for (std::size_t i = 0; i < a.v->size(); ++i) put_u64(sink, (*a.v)(i));
}

// ---------------------------------------------------------------- scalars

namespace {

std::uint8_t compare_scalar(lang::core::ScalarConstant const& a,
                            lang::core::ScalarConstant const& b) noexcept {
  auto const& x = a.value();
  auto const& y = b.value();
  if (x.index() != y.index()) return order(x.index(), y.index());
  switch (x.index()) {
    case 0:
      return order(std::get<0>(x), std::get<0>(y));
    case 1:
      return order(std::get<1>(x), std::get<1>(y));
    case 2:
      return order(std::get<2>(x), std::get<2>(y));
    default: {
      double const p = std::get<3>(x), q = std::get<3>(y);
      bool const np = std::isnan(p), nq = std::isnan(q);
      if (np && nq) return 0;
      if (np || nq) return 3;  // unordered, passed up as it is
      return order(p, q);
    }
  }
}

bool equal_scalar_values(lang::core::ScalarConstant const& a,
                         lang::core::ScalarConstant const& b) noexcept {
  return a.value().index() == b.value().index() && compare_scalar(a, b) == 0;
}

// The word a scalar hashes with: zeros, infinities and NaNs each get one word.
std::uint64_t scalar_word(lang::core::ScalarConstant const& s) noexcept {
  auto const& v = s.value();
  switch (v.index()) {
    case 0:
      return std::get<0>(v) ? 1 : 0;
    case 1:
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::get<1>(v)));
    case 2:
      return std::get<2>(v);
    default: {
      double const d = std::get<3>(v);
      constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
      if (d == 0.0) return 0;
      if (std::isnan(d)) return max - 2;
      if (std::isinf(d)) return d > 0 ? max : max - 1;
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return bits;
    }
  }
}

}  // namespace

std::uint8_t leaf_cmp(Val<Scalar> a, Val<Scalar> b) noexcept {
  return compare_scalar(*a.v.value, *b.v.value);
}

// The scalars' own caches first, then the values.
bool leaf_eq(Val<Scalar> a, Val<Scalar> b) noexcept {
  if (leaf_hash(a) != leaf_hash(b)) return false;
  return equal_scalar_values(*a.v.value, *b.v.value);
}

bool leaf_eia(Val<Scalar> a, Val<Scalar> b) noexcept {
  return equal_scalar_values(*a.v.value, *b.v.value);
}

std::uint64_t leaf_hash(Val<Scalar> a) noexcept {
  std::uint64_t h = a.v.slot->get();
  if (h == 0) {
    h = combine(0, combine(combine(0, scalar_word(*a.v.value)), a.v.value->value().index()));
    a.v.slot->set(h);
  }
  return h;
}

// 8 bytes of value 1, then the value in its width; a double normalised and
// split into two 32-bit halves. The scalar's own alternative is not written.
void leaf_fp(Sink& sink, Val<Scalar> a) {
  put_u64(sink, 1);
  auto const& v = a.v.value->value();
  switch (v.index()) {
    case 0:
      put_u8(sink, std::get<0>(v) ? 1 : 0);
      break;
    case 1:
      put_i32(sink, std::get<1>(v));
      break;
    case 2:
      put_u64(sink, std::get<2>(v));
      break;
    default:
      put_double(sink, std::get<3>(v));
      break;
  }
}

void leaf_strip(Val<Scalar> a) noexcept { a.v.slot->reset(); }

}  // namespace detail

// ---------------------------------------------------------------- the protocol of each family

D2_NODE_PROTOCOL(ConstantExpr)
D2_NODE_PROTOCOL(ArgSpec)
D2_NODE_PROTOCOL(TypeExpr)
D2_NODE_PROTOCOL(DataTypeExpr)
D2_NODE_PROTOCOL(SizeExpr)
D2_NODE_PROTOCOL(UnitExpr)

}  // namespace data2::core
