// Shared pieces of the identity operations of the constant, type and unit
// families: lists, sizes, the three-way helpers and copy-on-write stripping.
#pragma once

#include "records.hpp"

#include <data2/core/hash.hpp>

#include <lang/core/array_size.hpp>

#include <cstdint>
#include <memory>
#include <type_traits>

namespace data2::core::ident {

// Three-way order of plain numbers.
template <class T>
std::uint8_t order(T a, T b) noexcept {
  // These codes are used throughout: 3 and 5 give 1, 5 and 3 give 2, equal values give 0. A NaN
  // would also come out as 0, so compare_scalar sorts NaNs out before it calls this.
  return a < b ? 1 : (b < a ? 2 : 0);
}

// Lexicographic, a proper prefix first; the same block gives 0.
template <class T>
std::uint8_t compare_list(dorn::SharedVector<T> const& a, dorn::SharedVector<T> const& b) {
  if (a.begin() == b.begin()) return 0;
  std::size_t const n = a.size() < b.size() ? a.size() : b.size();
  // The first nonzero result ends the walk and is returned as it is, 3 for unordered included. [1,
  // 2] against [1, 2, 7] shows no difference in n = 2 elements, and order(2, 3) then gives 1.
  for (std::size_t i = 0; i < n; ++i)
    if (std::uint8_t r = compare(a[i], b[i])) return r;
  return order(a.size(), b.size());
}

// The same block (both null included), else equal sizes and pairwise equality.
template <class T>
bool equal_list(dorn::SharedVector<T> const& a, dorn::SharedVector<T> const& b) {
  if (a.begin() == b.begin()) return true;
  // Equal sizes also keep b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// The walk of equal_list without its same-block shortcut. Two empty lists are equal because the
// loop does not run.
template <class T>
bool eia_list(dorn::SharedVector<T> const& a, dorn::SharedVector<T> const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!equal_ignore_annotation(a[i], b[i])) return false;
  return true;
}

template <class T>
std::uint64_t hash_list(dorn::SharedVector<T> const& a) {
  // hash_value is called unqualified, so the overload for T is found through T's namespace when
  // the template is instantiated, even if it is declared after this header.
  return hash_range(a.begin(), a.end(), [](T const& x) { return hash_value(x); });
}

template <class T>
void fingerprint_list(Sink& sink, dorn::SharedVector<T> const& a) {
  // Elements are written in list order with no count in front, so an empty list adds nothing to
  // the sink.
  for (T const& x : a) incorporate_data(sink, x);
}

// The list rebuilt from stripped copies; without elements it becomes null.
// The list type L keeps its own length rule through its checked conversion.
template <class L>
void strip_list(L& list) {
  using T = typename L::value_type;
  // The elements are copied into a new list and not changed in place, because other holders may
  // share the old block.
  lang::core::tmpl::Expressions<T> fresh;
  for (T const& x : list) {
    T copy(x);
    strip_annotation_inplace(copy);
    fresh.push_back(std::move(copy));
  }
  // The conversion finishes before the assignment starts, so if it throws, list still has its old
  // elements.
  list = L(std::move(fresh));
}

// A single shared operand made private to its holder when others share it,
// then stripped.
template <class T>
void strip_single(std::shared_ptr<T>& p) {
  // With a count of 1 the work is done in place. Otherwise only the top object is copied; children
  // it still shares with the original are separated when stripping reaches them. p must not be
  // null, as it is dereferenced either way.
  if (p.use_count() != 1) p = std::make_shared<T>(*p);
  strip_annotation_inplace(*p);
}

// Sizes: the number of dimensions, then each extent, 8 bytes each.
inline void fingerprint_size(Sink& sink, lang::core::ArraySize const& s) {
  // Extents (4, 5) are written as 2, 4, 5.
  put_u64(sink, s.size());
  for (std::size_t i = 0; i < s.size(); ++i) put_u64(sink, s(i));
}

// The sign is kept: -1 becomes 2^64 - 1, not 2^32 - 1.
inline std::uint64_t widen(std::int32_t v) noexcept {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

}  // namespace data2::core::ident

#include <lang/core/constant.hpp>
#include <lang/core/hash_slot.hpp>

#include <dorn/numeric.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <variant>

namespace data2::core::ident {

// ---------------------------------------------------------------------------
// Field kinds. Each alternative lists its fields in canonical order as a tuple;
// every operation runs over that one list, so no field can be forgotten in
// one of them. Lists and scalars are wrapped so that overloads pick them out.

template <class T>
struct ListC {
  dorn::SharedVector<T> const& v;
};
// The result only refers to v, so the accessor passed in has to return a reference into the node,
// and the node has to outlive the wrapper.
template <class T>
ListC<T> list(dorn::SharedVector<T> const& v) noexcept {
  return {v};
}
// Keeps the exact list type L, which strip_list needs to convert the new elements back.
template <class L>
struct ListM {
  L& v;
};

// A scalar with the cache slot that sits beside it.
struct ScalarC {
  lang::core::ScalarConstant const& v;
  lang::core::detail::HashSlot const& slot;
};

// A is deduced as a reference for an lvalue and as a plain type for a temporary. Fields of the
// node are therefore held by reference, without copying pointers or lists, while converted numbers
// such as std::uint64_t{...} are stored in the tuple and do not dangle.
template <class... A>
auto fields_of(A&&... a) {
  return std::tuple<A...>(std::forward<A>(a)...);
}

// Zero in the slot means not computed yet. A hash that really is 0 is computed again on each call,
// with the same result. A filled slot is never checked against the content, so code that changes
// the content has to reset it.
template <class Slot, class F>
std::uint64_t cached(Slot const& slot, F&& f) {
  std::uint64_t h = slot.get();
  if (h == 0) {
    h = f();
    slot.set(h);
  }
  return h;
}

// Scalars -------------------------------------------------------------------

inline std::uint8_t compare_scalar(lang::core::ScalarConstant const& a,
                                   lang::core::ScalarConstant const& b) {
  auto const& x = a.value();
  auto const& y = b.value();
  // The alternative decides before the value: 7 held at index 1 comes before 1.5 held at index 3.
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
      // NaNs are settled before order(), which would call a NaN equal to any number. Two zeros of
      // different sign pass through order() as equal.
      bool const np = std::isnan(p), nq = std::isnan(q);
      if (np && nq) return 0;
      if (np || nq) return 3;  // unordered, passed up as it is
      return order(p, q);
    }
  }
}

inline bool equal_scalar_values(lang::core::ScalarConstant const& a,
                                lang::core::ScalarConstant const& b) {
  if (a.value().index() != b.value().index()) return false;
  // Only 0 counts as equal, so a NaN against a number, which gives 3, is unequal while two NaNs
  // are equal.
  std::uint8_t const r = compare_scalar(a, b);
  return r == 0;
}

// The word a scalar hashes with: zeros, infinities and NaNs each get one word.
inline std::uint64_t scalar_word(lang::core::ScalarConstant const& s) {
  auto const& v = s.value();
  switch (v.index()) {
    case 0:
      return std::get<0>(v) ? 1 : 0;
    case 1:
      // -1 gives the word 2^64 - 1, which positive infinity also uses; scalar_hash mixes in the
      // index to tell such cases apart.
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::get<1>(v)));
    case 2:
      return std::get<2>(v);
    default: {
      double const d = std::get<3>(v);
      constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
      // -0.0 and 0.0 compare equal but differ in their bits, so both have to give the same word.
      // The NaN case below does the same for different NaN bit patterns.
      if (d == 0.0) return 0;
      if (std::isnan(d)) return max - 2;
      if (std::isinf(d)) return d > 0 ? max : max - 1;
      std::uint64_t bits;
      // Other doubles hash by their exact bits, copied out because reading them through a cast
      // pointer would be undefined.
      std::memcpy(&bits, &d, sizeof bits);
      return bits;
    }
  }
}

inline std::uint64_t scalar_hash(lang::core::ScalarConstant const& s) {
  // The index goes in after the word, so false, an integer 0 and 0.0, which all have the word 0,
  // still feed different input to combine.
  return combine(0, combine(combine(0, scalar_word(s)), s.value().index()));
}

inline void fingerprint_scalar(Sink& sink, lang::core::ScalarConstant const& s) {
  // The payload that follows the fixed 1 depends on the alternative held; the index itself is not
  // written.
  put_u64(sink, 1);
  auto const& v = s.value();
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

// compare -------------------------------------------------------------------

inline std::uint8_t cmp_field(std::int32_t a, std::int32_t b) { return order(a, b); }
inline std::uint8_t cmp_field(std::uint8_t a, std::uint8_t b) { return order(a, b); }
inline std::uint8_t cmp_field(std::uint64_t a, std::uint64_t b) { return order(a, b); }
inline std::uint8_t cmp_field(lang::core::ArraySize const& a, lang::core::ArraySize const& b) {
  return lang::core::compare(a, b);
}
// The slots are ignored, since hashes say nothing about order.
inline std::uint8_t cmp_field(ScalarC a, ScalarC b) { return compare_scalar(a.v, b.v); }
template <class T>
std::uint8_t cmp_field(ListC<T> a, ListC<T> b) {
  return compare_list(a.v, b.v);
}
template <class T>
std::uint8_t cmp_field(std::shared_ptr<T> const& a, std::shared_ptr<T> const& b) {
  // The same pointer, two nulls included, gives 0 at once. Otherwise both are dereferenced, so a
  // null on one side only is not allowed.
  return a == b ? 0 : compare(*a, *b);
}
// Absent orders before present.
template <class T>
std::uint8_t cmp_field(std::optional<T> const& a, std::optional<T> const& b) {
  if (a && b) return compare(*a, *b);
  // Reached when at least one is absent: absent against present is order(false, true) = 1, and two
  // absent ones give 0.
  return order(a.has_value(), b.has_value());
}
template <class N>
std::uint8_t cmp_field(N const& a, N const& b) {
  return compare(a, b);
}

// The two nested std::apply calls unpack both tuples into packs x and y that are walked in step;
// sharing one Tuple type guarantees equal length.
template <class Tuple>
std::uint8_t cmp_fields(Tuple const& a, Tuple const& b) {
  return std::apply(
      [&](auto const&... x) {
        return std::apply(
            [&](auto const&... y) {
              // The fold over || stops at the first nonzero result and leaves it in r. For (2, 5,
              // 9) against (2, 4, 1) the first pair gives 0, the second gives 2, and the third is
              // not compared.
              std::uint8_t r = 0;
              (void)(((r = cmp_field(x, y)) != 0) || ...);
              return r;
            },
            b);
      },
      a);
}

// operator== -----------------------------------------------------------------

inline bool eq_field(std::int32_t a, std::int32_t b) { return a == b; }
inline bool eq_field(std::uint8_t a, std::uint8_t b) { return a == b; }
inline bool eq_field(std::uint64_t a, std::uint64_t b) { return a == b; }
inline bool eq_field(lang::core::ArraySize const& a, lang::core::ArraySize const& b) {
  return a == b;
}
// The scalars' own caches first, then the values (two NaNs are equal).
inline bool eq_field(ScalarC a, ScalarC b) {
  // Different hashes prove different values, because values that compare equal hash alike. Equal
  // hashes prove nothing, so the values are still compared afterwards. Both slots are filled on
  // the way.
  if (cached(a.slot, [&] { return scalar_hash(a.v); }) !=
      cached(b.slot, [&] { return scalar_hash(b.v); }))
    return false;
  return equal_scalar_values(a.v, b.v);
}
template <class T>
bool eq_field(ListC<T> a, ListC<T> b) {
  return equal_list(a.v, b.v);
}
template <class T>
bool eq_field(std::shared_ptr<T> const& a, std::shared_ptr<T> const& b) {
  return a == b || *a == *b;
}
template <class T>
bool eq_field(std::optional<T> const& a, std::optional<T> const& b) {
  // Once presence agrees, !a means that both are absent, so neither is dereferenced.
  return a.has_value() == b.has_value() && (!a || *a == *b);
}
template <class N>
bool eq_field(N const& a, N const& b) {
  return a == b;
}

template <class Tuple>
bool eq_fields(Tuple const& a, Tuple const& b) {
  return std::apply(
      [&](auto const&... x) {
        // The fold over && stops at the first unequal pair, so later fields may stay unvisited.
        return std::apply([&](auto const&... y) { return (eq_field(x, y) && ...); }, b);
      },
      a);
}

// equal_ignore_annotation: no cache, no identity shortcut ----------------------

inline bool eia_field(std::int32_t a, std::int32_t b) { return a == b; }
inline bool eia_field(std::uint8_t a, std::uint8_t b) { return a == b; }
inline bool eia_field(std::uint64_t a, std::uint64_t b) { return a == b; }
inline bool eia_field(lang::core::ArraySize const& a, lang::core::ArraySize const& b) {
  return a == b;
}
inline bool eia_field(ScalarC a, ScalarC b) { return equal_scalar_values(a.v, b.v); }
template <class T>
bool eia_field(ListC<T> a, ListC<T> b) {
  return eia_list(a.v, b.v);
}
template <class T>
bool eia_field(std::shared_ptr<T> const& a, std::shared_ptr<T> const& b) {
  // Both pointers are dereferenced even when they are the same, so neither may be null.
  return equal_ignore_annotation(*a, *b);
}
template <class T>
bool eia_field(std::optional<T> const& a, std::optional<T> const& b) {
  return a.has_value() == b.has_value() && (!a || equal_ignore_annotation(*a, *b));
}
template <class N>
bool eia_field(N const& a, N const& b) {
  return equal_ignore_annotation(a, b);
}

template <class Tuple>
bool eia_fields(Tuple const& a, Tuple const& b) {
  return std::apply(
      [&](auto const&... x) {
        return std::apply([&](auto const&... y) { return (eia_field(x, y) && ...); }, b);
      },
      a);
}

// hash_value -----------------------------------------------------------------

inline std::uint64_t hash_field(std::int32_t v) { return widen(v); }
inline std::uint64_t hash_field(std::uint8_t v) { return v; }
inline std::uint64_t hash_field(std::uint64_t v) { return v; }
inline std::uint64_t hash_field(lang::core::ArraySize const& s) {
  return lang::core::hash_value(s);
}
inline std::uint64_t hash_field(ScalarC s) {
  // Uses the same slot as eq_field, so both have to fill it with the same function, scalar_hash.
  return cached(s.slot, [&] { return scalar_hash(s.v); });
}
template <class T>
std::uint64_t hash_field(ListC<T> l) {
  return hash_list(l.v);
}
template <class T>
std::uint64_t hash_field(std::shared_ptr<T> const& p) {
  // The pointee's full hash is taken, not its address, so separate but equal operands hash alike.
  // p must not be null.
  return hash_value(*p);
}
// An absent part hashes as 2^64 - 1.
template <class T>
std::uint64_t hash_field(std::optional<T> const& o) {
  return o ? hash_value(*o) : std::numeric_limits<std::uint64_t>::max();
}
template <class N>
std::uint64_t hash_field(N const& n) {
  return hash_value(n);
}

template <class Tuple>
std::uint64_t hash_fields(Tuple const& t) {
  return std::apply(
      [](auto const&... x) {
        // The chain starts at 0 and adds one field at a time: three fields give
        // combine(combine(combine(0, h1), h2), h3). Reordering the fields in a Traits changes what
        // is fed in at each step.
        std::uint64_t h = 0;
        ((h = combine(h, hash_field(x))), ...);
        return h;
      },
      t);
}

// incorporate_data -------------------------------------------------------------

inline void fp_field(Sink& s, std::int32_t v) { put_i32(s, v); }
inline void fp_field(Sink& s, std::uint8_t v) { put_u8(s, v); }
inline void fp_field(Sink& s, std::uint64_t v) { put_u64(s, v); }
inline void fp_field(Sink& s, lang::core::ArraySize const& v) { fingerprint_size(s, v); }
inline void fp_field(Sink& s, ScalarC v) { fingerprint_scalar(s, v.v); }
template <class T>
void fp_field(Sink& s, ListC<T> l) {
  fingerprint_list(s, l.v);
}
template <class T>
void fp_field(Sink& s, std::shared_ptr<T> const& p) {
  incorporate_data(s, *p);
}
// Nothing when absent, no marker when present.
template <class T>
void fp_field(Sink& s, std::optional<T> const& o) {
  if (o) incorporate_data(s, *o);
}
template <class N>
void fp_field(Sink& s, N const& n) {
  incorporate_data(s, n);
}

template <class Tuple>
void fp_fields(Sink& s, Tuple const& t) {
  // A comma fold runs left to right, so the data reaches the sink in canonical field order.
  std::apply([&](auto const&... x) { (fp_field(s, x), ...); }, t);
}

// strip_annotation_inplace --------------------------------------------------------

template <class T>
void strip_field(std::shared_ptr<T>& p) {
  strip_single(p);
}
template <class T>
void strip_field(std::optional<T>& o) {
  if (o) strip_annotation_inplace(*o);
}
template <class L>
void strip_field(ListM<L> l) {
  // The wrapper is passed by value, but its member is a reference, so the list inside the node is
  // the one replaced.
  strip_list(l.v);
}
template <class N>
void strip_field(N& n) {
  // Plain numbers would end up here and fail to compile, so the strip functions in Traits pass
  // only parts that can hold annotations.
  strip_annotation_inplace(n);
}

template <class... F>
void strip_fields(F&&... f) {
  (strip_field(std::forward<F>(f)), ...);
}

// ---------------------------------------------------------------------------
// Where an alternative's content hash lives and what shortcuts apply.
enum class Kind {
  Leaf,         // the alternative's own operations (no cache)
  Inline,       // a cache slot in the node; equality checks it first
  Record,       // a shared record: identity shortcut, cache in the record
  Transparent,  // one child whose own hash is the content
};

// Left undefined, so an alternative without a specialization fails to compile. A Leaf supplies
// hash, compare, equal, eia, fingerprint and strip; the other kinds supply fields and strip, where
// a Record's strip takes the record itself.
template <class T>
struct Traits;

// Covers the fields only; hash_node adds the alternative's id outside the cached value.
template <class T>
std::uint64_t content_hash(T const& x) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf) {
    return Tr::hash(x);
  } else if constexpr (Tr::kind == Kind::Transparent) {
    // The child's hash is passed on unchanged, without the combine step that a one-field Inline
    // node would add.
    return hash_field(std::get<0>(Tr::fields(x)));
  } else if constexpr (Tr::kind == Kind::Inline) {
    return cached(x.hash(), [&] { return hash_fields(Tr::fields(x)); });
  } else {
    // The slot sits in the record, so handles that share the record also share the computed hash.
    return cached(detail::Access::get(x).hash, [&] { return hash_fields(Tr::fields(x)); });
  }
}

template <class T>
std::uint8_t compare_alt(T const& a, T const& b) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf) {
    return Tr::compare(a, b);
  } else {
    if constexpr (Tr::kind == Kind::Record)
      if (detail::Access::same(a, b)) return 0;
    return cmp_fields(Tr::fields(a), Tr::fields(b));
  }
}

template <class T>
bool equal_alt(T const& a, T const& b) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf) {
    return Tr::equal(a, b);
  } else {
    if constexpr (Tr::kind == Kind::Record)
      if (detail::Access::same(a, b)) return true;
    // The hash test only rejects. Nodes with equal hashes go on to the field comparison, since
    // different contents can collide.
    if constexpr (Tr::kind == Kind::Inline)
      if (content_hash(a) != content_hash(b)) return false;
    return eq_fields(Tr::fields(a), Tr::fields(b));
  }
}

// Uses neither the same-record test nor the hashes; for kinds other than Leaf the fields decide,
// each through its own comparison without annotations.
template <class T>
bool eia_alt(T const& a, T const& b) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf)
    return Tr::eia(a, b);
  else
    return eia_fields(Tr::fields(a), Tr::fields(b));
}

template <class T>
void fp_alt(Sink& s, T const& x) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf)
    Tr::fingerprint(s, x);
  else
    fp_fields(s, Tr::fields(x));
}

template <class T>
void strip_alt(T& x) {
  using Tr = Traits<T>;
  if constexpr (Tr::kind == Kind::Leaf) {
    Tr::strip(x);
  } else if constexpr (Tr::kind == Kind::Record) {
    // unshare has to come before any write, because other handles may refer to the same record.
    auto& r = detail::Access::unshare(x);
    // cached() trusts any nonzero value, so a hash kept from before the strip would be returned
    // for the changed content.
    r.hash.reset();
    Tr::strip(r);
  } else {
    // A Transparent alternative has no slot of its own to clear.
    if constexpr (Tr::kind == Kind::Inline) x.hash().reset();
    Tr::strip(x);
  }
}

// ---------------------------------------------------------------------------
// The protocol over a whole family N (a variant-holding node type).

template <class N>
void check(N const& n) {
  // Turns a variant left empty by an exception into a std::logic_error before it is visited.
  if (n.value().valueless_by_exception()) throw std::logic_error("invalid visit");
}

// f(x, y) for two nodes holding the same alternative; `differ` when they do not.
template <class R, class N, class F>
R on_same_alternative(N const& a, N const& b, R differ, F f) {
  check(a);
  check(b);
  // Different alternatives are settled by id alone, without a visit.
  if (a.id() != b.id()) return differ;
  return std::visit(
      [&](auto const& x) -> R {
        using T = std::decay_t<decltype(x)>;
        // get_if would give null for another alternative, so this dereference relies on equal ids
        // meaning equal alternatives.
        return f(x, *std::get_if<T>(&b.value()));
      },
      a.value());
}

template <class N>
std::uint8_t compare_node(N const& a, N const& b) {
  // Between alternatives the smaller id comes first: ids 2 and 5 give 1. With equal ids this value
  // goes unused and the fields decide.
  return on_same_alternative(a, b, order(a.id(), b.id()),
                             [](auto const& x, auto const& y) { return compare_alt(x, y); });
}

template <class N>
bool equal_node(N const& a, N const& b) {
  return on_same_alternative(a, b, false,
                             [](auto const& x, auto const& y) { return equal_alt(x, y); });
}

template <class N>
bool eia_node(N const& a, N const& b) {
  return on_same_alternative(a, b, false,
                             [](auto const& x, auto const& y) { return eia_alt(x, y); });
}

template <class N>
std::uint64_t hash_node(N const& n) {
  check(n);
  // Mixing in the id keeps alternatives with the same field list, such as E::Accum and E::Extrema,
  // from feeding identical input.
  return combine(std::visit([](auto const& x) { return content_hash(x); }, n.value()), n.id());
}

template <class N>
void fp_node(Sink& s, N const& n) {
  check(n);
  // The id goes first, ahead of the fields, and tells which alternative the following data belongs
  // to.
  put_u64(s, n.id());
  std::visit([&](auto const& x) { fp_alt(s, x); }, n.value());
}

template <class N>
void strip_node(N& n) {
  check(n);
  // The visit changes the held alternative in place and never switches to another, so the node
  // keeps its id.
  std::visit([](auto& x) { strip_alt(x); }, n.value());
}

}  // namespace data2::core::ident
