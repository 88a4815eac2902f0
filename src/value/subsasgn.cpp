// Indexed assignment: subscripts to positions, the result's size and its
// checks, and the writing of the result from the target and the assigned value.
#include "subscripts.hpp"

#include <data2/core/convert.hpp>
#include <data2/core/indexing.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

namespace data2::core {

namespace lc = lang::core;
namespace msg = tarvon::common::data2::core;
using detail::Positions;

namespace {

// One element of the assigned value in the target's element type.
template <class To, class From>
To element(From x) noexcept {
  if constexpr (std::is_same_v<To, From>) {
    return x;
  } else if constexpr (std::is_same_v<To, bool>) {
    return x != 0;  // NaN is not 0
  } else if constexpr (std::is_same_v<From, bool>) {
    return static_cast<To>(x ? 1 : 0);
  } else if constexpr (std::is_same_v<From, double>) {
    // Truncation toward zero, saturated to the target's range; NaN gives 0.
    using L = std::numeric_limits<To>;
    if (std::isnan(x)) return 0;
    if (x <= static_cast<double>(L::lowest())) return L::lowest();
    // 2^31 and 2^64 are exact doubles; everything below them truncates in range.
    if (x >= static_cast<double>(L::max()) + 1.0) return L::max();
    return static_cast<To>(x);
  } else if constexpr (std::is_same_v<To, double>) {
    return static_cast<double>(x);  // int exactly, unsigned long to the nearest
  } else if constexpr (std::is_same_v<To, unsigned long>) {
    return static_cast<unsigned long>(x);  // int: modulo 2^64
  } else {
    return static_cast<int>(static_cast<std::uint32_t>(x));  // the low 32 bits
  }
}

template <class To, class From>
lc::Array<To> elements_as(lc::Array<From> const& r) {
  if constexpr (std::is_same_v<To, From>) {
    return r;  // shared: it is only read
  } else {
    lc::Array<To> out(r.size(), lc::no_init);
    unsigned long const n = r.size().numElements();
    if (n == 0) return out;
    From const* in = r.begin();
    To* o = out.x();
    for (unsigned long i = 0; i < n; ++i) o[i] = element<To>(in[i]);
    return out;
  }
}

// The target's elements in an array of the new size: a copy when the size is
// unchanged, else the old elements in the leading block of a new array.
template <class T>
lc::Array<T> result_array(lc::Array<T> const& t, lc::ArraySize const& size) {
  lc::ArraySize const& S = t.size();
  if (size == S) {
    lc::Array<T> out = t;
    out.x();  // a private block
    return out;
  }
  lc::Array<T> out(size);
  if (S.numElements() == 0) return out;
  lc::IndexerBuilder b(size);
  for (std::size_t k = 0; k < S.size(); ++k) b.append_(lc::CountingRange{S(k)});
  lc::Indexer const ix = b;
  ix.for_each_run([o = out.x(), in = t.begin()](unsigned long p, unsigned long n) mutable {
    T* to = o + p;
    for (unsigned long k = 0; k < n; ++k) to[k] = in[k];
    in += n;
  });
  return out;
}

// Copies n elements; short stretches in a plain loop, where a call would cost
// more than the copy.
template <class T>
void copy_stretch(T const* from, unsigned long n, T* to) noexcept {
  if (n < 16) {
    for (unsigned long k = 0; k < n; ++k) to[k] = from[k];
  } else {
    std::memcpy(to, from, n * sizeof(T));
  }
}

// The result of an assignment by dimension that keeps the target's size and
// whose selected positions rise strictly (no list goes back or repeats): one
// walk in position order writes every element once, the stretches between the
// selected runs from the target and the runs from r (or its one element).
// Adjacent runs are joined first, so that whole blocks move at once.
template <class T>
lc::Array<T> merged_result(lc::Array<T> const& t, lc::Array<T> const& r, bool one,
                           lc::Indexer const& ix) {
  unsigned long const n = t.size().numElements();
  lc::Array<T> out(t.size(), lc::no_init);
  if (n == 0) return out;
  T* o = out.x();
  T const* kept = t.begin();
  T const* in = r.begin();
  unsigned long first = 0, next = 0;  // the selected run not yet written, [first, next)
  auto write_run = [&] {
    if (one) {
      std::fill(o + first, o + next, in[0]);
    } else {
      copy_stretch(in, next - first, o + first);
      in += next - first;
    }
  };
  ix.for_each_run([&](unsigned long p, unsigned long k) {
    if (p != next) {
      write_run();
      copy_stretch(kept + next, p - next, o + next);
      first = p;
    }
    next = p + k;
  });
  write_run();
  copy_stretch(kept + next, n - next, o + next);
  return out;
}

// Whether the positions of a subscript rise strictly: a colon's do.
bool rising(Positions const& p) noexcept {
  if (p.colon) return true;
  unsigned long const* q = p.begin();
  for (unsigned long i = 1; i < p.count; ++i)
    if (q[i] <= q[i - 1]) return false;
  return true;
}

enum class Write { Colon, ColonOne, List, ListOne, Dim, DimOne };

template <class T>
void write(lc::Array<T>& out, lc::Array<T> const& r, Write w, Positions const& p,
           lc::Indexer const* ix) {
  T* o = out.x();
  T const* in = r.begin();
  switch (w) {
    case Write::Colon:
      if (p.count) std::memcpy(o, in, p.count * sizeof(T));
      return;
    case Write::ColonOne: {
      T const v = in[0];
      for (unsigned long i = 0; i < p.count; ++i) o[i] = v;
      return;
    }
    case Write::List: {
      if (p.in_place()) {
        detail::for_each_in_place(p, [o, in](unsigned long i, unsigned long q) { o[q] = in[i]; });
        return;
      }
      unsigned long const* pos = p.list->begin();
      for (unsigned long i = 0; i < p.count; ++i) o[pos[i]] = in[i];
      return;
    }
    case Write::ListOne: {
      T const v = in[0];
      if (p.in_place()) {
        detail::for_each_in_place(p, [o, v](unsigned long, unsigned long q) { o[q] = v; });
        return;
      }
      unsigned long const* pos = p.list->begin();
      for (unsigned long i = 0; i < p.count; ++i) o[pos[i]] = v;
      return;
    }
    case Write::Dim:
      ix->for_each_run([o, in](unsigned long q, unsigned long n) mutable {
        T* to = o + q;
        for (unsigned long k = 0; k < n; ++k) to[k] = in[k];
        in += n;
      });
      return;
    case Write::DimOne: {
      T const v = in[0];
      ix->for_each_run(
          [o, v](unsigned long q, unsigned long n) { std::fill(o + q, o + q + n, v); });
      return;
    }
  }
}

}  // namespace

Value subsasgn(Value const& target, RefArgs const& subscripts, Value const& assigned) {
  std::size_t const n = subscripts.size();
  if (n == 0) msg::raise(msg::ref::InvalidEmptyIndexing());
  ValueData const& T = target.data();
  lc::ArraySize const& S = T.size();
  lc::ArraySize const& RS = assigned.data().size();
  unsigned long const rn = RS.numElements();

  // Every subscript is converted before any size is looked at.
  std::vector<Positions> subs;
  subs.reserve(n);
  if (n == 1)
    subs.push_back(detail::linear_positions(subscripts[0], S));
  else
    for (std::size_t k = 0; k < n; ++k) subs.push_back(detail::positions(subscripts[k], S, k, n));

  lc::ArraySize size;
  Write w = Write::Dim;
  std::optional<lc::Indexer> ix;
  if (n == 1) {
    Positions const& p = subs[0];
    unsigned long const u = p.required();
    size = S;
    if (S.numElements() < u) {
      if (!detail::is_vector(S)) msg::raise(msg::ref::IndexedMatrixCannotBeResized());
      size = S(0) == 1 ? detail::row(u) : detail::column(u);
    }
    if (p.colon) {
      if (p.count == rn)
        w = Write::Colon;
      else if (rn == 1)
        w = Write::ColonOne;
      else
        detail::raise_ref("ColonIndexAssignElementCountMismatch");
    } else {
      if (p.count == rn)
        w = Write::List;
      else if (rn == 1)
        w = Write::ListOne;
      else
        detail::raise_ref("IndexAssignElementCountMismatch");
    }
  } else {
    std::size_t const d = S.size();
    std::vector<unsigned long> ext;
    if (n < d) {
      for (std::size_t k = 0; k + 1 < n; ++k) ext.push_back(std::max(S(k), subs[k].required()));
      // The last subscript spans the folded trailing dimensions, which never grow.
      if (end(S, n - 1, n) < subs[n - 1].required())
        msg::raise(msg::ref::IndexedArrayCannotBeResized());
      for (std::size_t k = n - 1; k < d; ++k) ext.push_back(S(k));
    } else {
      for (std::size_t k = 0; k < n; ++k) ext.push_back(std::max(S(k), subs[k].required()));
    }
    size = lc::ArraySize(ext.data(), ext.size());
    ix.emplace(detail::make_indexer(size, subs));
    lc::ArraySize const& sel = ix->size();
    if (sel == RS || (sel.numElements() == 0 && rn == 0))
      w = Write::Dim;
    else if (rn == 1)
      w = Write::DimOne;
    else
      msg::raise(msg::ref::SubsassignDimMismatch());
  }

  // Only what the writes leave alone is copied from the target: nothing under
  // a single colon, the stretches between the runs of a rising selection that
  // starts with a colon. Other selections copy the whole target and write over it.
  bool const same_size = size == S;
  bool const covers_all = n == 1 && subs[0].colon;
  bool const merge =
      n > 1 && same_size && subs[0].colon && std::all_of(subs.begin(), subs.end(), rising);

  Value const r = convert(assigned, target.unit(), linear_affine::AFFINE);
  ValueData out = visit(
      [&](auto const& t) -> ValueData {
        using E = typename std::decay_t<decltype(t)>::value_type;
        lc::Array<E> const rr =
            visit([](auto const& a) -> lc::Array<E> { return elements_as<E>(a); }, r.data());
        if (merge) return merged_result(t, rr, w == Write::DimOne, *ix);
        lc::Array<E> res = covers_all ? lc::Array<E>(S, lc::no_init) : result_array(t, size);
        write(res, rr, w, subs[0], ix ? &*ix : nullptr);
        return res;
      },
      T);
  return Value(out, target.unit());
}

}  // namespace data2::core
