#include "core/teardown.hpp"
#include "subscripts.hpp"
#include "value_fields.hpp"

#include <data2/core/indexing.hpp>

#include <dorn/message.hpp>

#include <cstring>
#include <optional>
#include <ostream>

namespace data2::core {

namespace lc = lang::core;
using detail::Positions;

// ---- RefArg ---------------------------------------------------------------

namespace detail {

template <>
struct Fields<RefColon> {
  static constexpr Cache cache = Cache::None;
  template <class X>
  static auto of(X&) {
    return std::tuple();
  }
};
template <>
struct Fields<Value> {
  static constexpr Cache cache = Cache::None;
  static constexpr bool transparent = true;
  template <class X>
  static auto of(X& x) {
    return std::tuple(leaf(x));
  }
};

}  // namespace detail

Value const& RefArg::value() const {
  detail::FamilyAccess::check(*this, detail::kInvalidVisit);
  return get<Value>(*this);
}

D2_NODE_PROTOCOL(RefArg)

std::ostream& operator<<(std::ostream& os, RefArg const& a) {
  return visit(
      [&](auto const& x) -> std::ostream& {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Value>)
          return os << x;
        else
          return os << ':';
      },
      a);
}

// ---- subsref --------------------------------------------------------------

namespace {

template <class T>
lc::Array<T> gather_list(lc::Array<T> const& src, Positions const& p, lc::ArraySize size) {
  lc::Array<T> out(std::move(size), lc::no_init);
  if (p.count == 0) return out;
  T const* s = src.begin();
  T* o = out.x();
  unsigned long const* pos = p.list->begin();
  for (unsigned long i = 0, n = p.count; i < n; ++i) o[i] = s[pos[i]];
  return out;
}

// The gather straight from double index values, converted and checked against
// the source block by block on the stack: no positions array, one pass, and a
// gather loop as bare as a hand-written one. False (the result unusable) at
// the first block holding a value that is not a whole number in [1, N], for
// the general path to judge.
template <class T>
bool gather_doubles(lc::Array<T> const& src, double const* idx, unsigned long n, T* o) noexcept {
  T const* s = src.begin();
  double const limit = detail::fast_limit(src.size().numElements());
  unsigned long buf[detail::kIndexBlock];
  for (unsigned long i = 0; i < n; i += detail::kIndexBlock) {
    unsigned long const k = n - i < detail::kIndexBlock ? n - i : detail::kIndexBlock;
    if (!detail::fast_positions(idx + i, k, buf, 1, limit)) return false;
    for (unsigned long j = 0; j < k; ++j) o[i + j] = s[buf[j]];
  }
  return true;
}

template <class T>
lc::Array<T> gather(lc::Array<T> const& src, lc::Indexer const& ix) {
  lc::Array<T> out(ix.size(), lc::no_init);
  if (out.size().numElements() == 0) return out;
  ix.for_each_run([o = out.x(), s = src.begin()](unsigned long p, unsigned long n) mutable {
    // Long stretches (columns) by the library copy: the compiler's own loop
    // here fell to half its speed when this body was laid out differently.
    // Short ones (single elements of a row) by hand, without a call.
    T* const to = o;
    T const* const from = s + p;
    if (n >= 64)
      std::memcpy(to, from, n * sizeof(T));
    else
      for (unsigned long k = 0; k < n; ++k) to[k] = from[k];
    o = to + n;
  });
  return out;
}

template <class T>
lc::Array<T> copy_all(lc::Array<T> const& src) {
  unsigned long const n = src.size().numElements();
  lc::Array<T> out(detail::column(n), lc::no_init);
  if (n) std::memcpy(out.x(), src.begin(), n * sizeof(T));
  return out;
}

void check_below(Positions const& p, unsigned long bound) {
  for (unsigned long q : p)
    if (q >= bound) detail::raise_ref("IndexExceedsMatrixDimensions");
}

// The shape of a linear selection: the index's, or the source's orientation
// when both are vectors and the source has more than one element.
lc::ArraySize linear_shape(lc::ArraySize const& source, lc::ArraySize const& index,
                           unsigned long k) {
  if (detail::is_vector(index) && detail::is_vector(source) && source.numElements() > 1)
    return source(0) == 1 ? detail::row(k) : detail::column(k);
  return index;
}

}  // namespace

Value subsref(Value const& value, RefArgs const& subscripts) {
  std::size_t const n = subscripts.size();
  if (n == 0)
    tarvon::common::data2::core::raise(tarvon::common::data2::core::ref::InvalidEmptyIndexing());
  ValueData const& data = value.data();
  lc::ArraySize const& S = data.size();

  if (n == 1) {
    // Double index values go straight to the gather; anything it does not
    // take (other elements, a unit, values it leaves to subsindex or beyond
    // the source) goes the general way, which raises the errors in order.
    lc::Array<double> const* idx = detail::plain_doubles(subscripts[0]);
    if (idx && S.numElements() != 0) {
      unsigned long const k = idx->size().numElements();
      lc::ArraySize shape = linear_shape(S, idx->size(), k);
      std::optional<ValueData> out = visit(
          [&](auto const& a) -> std::optional<ValueData> {
            using E = typename std::decay_t<decltype(a)>::value_type;
            lc::Array<E> r(shape, lc::no_init);
            if (k != 0 && !gather_doubles(a, idx->begin(), k, r.x())) return std::nullopt;
            return ValueData(std::move(r));
          },
          data);
      if (out) return Value(*out, value.unit());
    }
    Positions const p = detail::positions(subscripts[0], S, 0, 1);
    if (p.colon)
      return Value(visit([](auto const& a) -> ValueData { return copy_all(a); }, data),
                   value.unit());
    check_below(p, S.numElements());
    lc::ArraySize shape = linear_shape(S, p.list->size(), p.count);
    return Value(visit([&](auto const& a) -> ValueData { return gather_list(a, p, shape); }, data),
                 value.unit());
  }

  std::vector<Positions> subs;
  subs.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    subs.push_back(detail::positions(subscripts[k], S, k, n));
    if (!subs.back().colon) check_below(subs.back(), end(S, k, n));
  }
  lc::Indexer const ix = detail::make_indexer(S, subs);
  return Value(visit([&](auto const& a) -> ValueData { return gather(a, ix); }, data),
               value.unit());
}

}  // namespace data2::core
