// The field lists from which every protocol operation of every node family
// is derived. Each alternative of a family, and each composite that lists hold
// (a matrix row, a variable entry), states once, in canonical order, the
// fields it is made of, where its content hash is cached and where an
// identity shortcut applies (Fields<T>). The walks in walk.hpp read nothing
// else: compare, equality, equality ignoring annotation, hash, fingerprint,
// strip, children and rebuild all come from the one list, so no field can be
// forgotten in one of them.
//
//   template <> struct Fields<OpExpr> {
//     static constexpr Cache cache = Cache::Inline;
//     static HashCache const& slot(OpExpr const& x) { return x.hash_; }
//     template <class X> static auto of(X& x) { return std::tuple(val(x.id_), list(x.operands_)); }
//   };
#pragma once

#include <data2/core/hash.hpp>
#include <data2/core/record.hpp>
#include <data2/core/shared_vector.hpp>
#include <dorn/table_string.hpp>

#include "core/arena.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>

namespace data2::core::detail {

// Where a composite's content hash is cached. None: not at all (a leaf, an
// empty record, or a transparent alternative whose single child is the
// content). Inline: a slot in the composite itself; equality compares the
// slots of both sides before anything else. Record: a slot in the shared
// record behind the handle; equality never consults it, and both sides
// holding the same record are equal (compare 0) at once.
enum class Cache { None, Inline, Record };

template <class T>
struct Fields;

// ---------------------------------------------------------------- descriptors
// A descriptor points at one field; its constness follows the composite's.

// An integer or enumeration, read by value: compared as a number of its type,
// hashed widened to 64 bits (signed types sign-extended), written big-endian
// in its width.
template <class T>
struct Val {
  T v;
};
// A leaf object with its own operations (leaf_* below).
template <class T>
struct Ref {
  T* v;
};
// A child node of a family, or a composite held by a list.
template <class N>
struct Child {
  N* v;
};
// A list of children. CmpIdentity: compare answers 0 at once for the same
// block (equality always does).
template <class L, bool CmpIdentity>
struct List {
  L* v;
};
// An optional child or list: absent orders first, hashes as 2^64 - 1 and
// writes nothing.
template <class O>
struct OptChild {
  O* v;
};
template <class O>
struct OptList {
  O* v;
};
// A single child held through a shared pointer; copies of the node share it.
template <class P>
struct Single {
  P* v;
};

template <class T>
Val<T> val(T v) noexcept {
  return {v};
}
template <class T>
Ref<T> leaf(T& v) noexcept {
  return {&v};
}
template <class N>
Child<N> child(N& v) noexcept {
  return {&v};
}
template <class L>
List<L, true> list(L& v) noexcept {
  return {&v};
}
// A list that compare walks even when both sides share it.
template <class L>
List<L, false> walked_list(L& v) noexcept {
  return {&v};
}
template <class O>
OptChild<O> opt_child(O& v) noexcept {
  return {&v};
}
template <class O>
OptList<O> opt_list(O& v) noexcept {
  return {&v};
}
template <class P>
Single<P> single(P& v) noexcept {
  return {&v};
}

// What each descriptor is, for the walks to tell them apart.
enum class Kind { Val, Ref, Child, List, OptChild, OptList, Single };

template <class D>
struct Desc;
template <class T>
struct Desc<Val<T>> {
  static constexpr Kind kind = Kind::Val;
};
template <class T>
struct Desc<Ref<T>> {
  static constexpr Kind kind = Kind::Ref;
  using type = T;
};
template <class N>
struct Desc<Child<N>> {
  static constexpr Kind kind = Kind::Child;
  using node = std::remove_const_t<N>;
};
template <class L, bool CmpIdentity>
struct Desc<List<L, CmpIdentity>> {
  static constexpr Kind kind = Kind::List;
  static constexpr bool cmp_identity = CmpIdentity;
  using list = std::remove_const_t<L>;
  using node = typename list::value_type;
};
template <class O>
struct Desc<OptChild<O>> {
  static constexpr Kind kind = Kind::OptChild;
  using opt = std::remove_const_t<O>;
  using node = std::remove_const_t<typename opt::value_type>;
};
template <class O>
struct Desc<OptList<O>> {
  static constexpr Kind kind = Kind::OptList;
  using opt = std::remove_const_t<O>;
  using list = std::remove_const_t<typename opt::value_type>;
  using node = typename list::value_type;
};
template <class P>
struct Desc<Single<P>> {
  static constexpr Kind kind = Kind::Single;
  using ptr = std::remove_const_t<P>;
  using node = typename ptr::element_type;
};

template <class D>
inline constexpr Kind kind_of = Desc<std::remove_cvref_t<D>>::kind;
template <class D>
inline constexpr bool is_leaf = kind_of<D> == Kind::Val || kind_of<D> == Kind::Ref;

constexpr std::uint64_t kAbsent = ~std::uint64_t{0};

inline std::uint8_t order3(bool less, bool greater) noexcept { return less ? 1 : greater ? 2 : 0; }
template <class T>
std::uint8_t order(T a, T b) noexcept {
  return order3(a < b, b < a);
}

// ---------------------------------------------------------------- numbers

template <class T>
using Number = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                           std::type_identity<T>>::type;

template <class T>
std::uint8_t leaf_cmp(Val<T> a, Val<T> b) noexcept {
  return order(static_cast<Number<T>>(a.v), static_cast<Number<T>>(b.v));
}
template <class T>
bool leaf_eq(Val<T> a, Val<T> b) noexcept {
  return a.v == b.v;
}
template <class T>
bool leaf_eia(Val<T> a, Val<T> b) noexcept {
  return a.v == b.v;
}
template <class T>
std::uint64_t leaf_hash(Val<T> a) noexcept {
  using N = Number<T>;
  if constexpr (std::is_signed_v<N>)
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<N>(a.v)));
  else
    return static_cast<std::uint64_t>(static_cast<N>(a.v));
}
template <class T>
void leaf_fp(Sink& sink, Val<T> a) {
  using N = std::make_unsigned_t<Number<T>>;
  put_be(sink, static_cast<N>(a.v));
}
template <class T>
void leaf_strip(Val<T>) noexcept {}

// ---------------------------------------------------------------- texts

// Bytes as signed values, then the shorter first.
std::uint8_t compare_signed(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept;
// Bytes as unsigned values (memcmp), then the shorter first.
std::uint8_t compare_unsigned(char const* a, std::size_t na, char const* b,
                              std::size_t nb) noexcept;
inline bool same_bytes(char const* a, std::size_t na, char const* b, std::size_t nb) noexcept {
  return na == nb && (na == 0 || a == b || std::memcmp(a, b, na) == 0);
}

// Table strings (number literals, identifiers, unit texts): compared as signed
// bytes, equal by the foundation's comparison, hashed by its hash.
template <class T>
requires std::is_base_of_v<dorn::TableString, std::remove_const_t<T>> std::uint8_t leaf_cmp(
    Ref<T> a, Ref<T> b)
noexcept {
  // Equal texts share one record, so the same bytes need no comparing.
  if (a.v->data() == b.v->data()) return 0;
  return compare_signed(a.v->data(), a.v->size(), b.v->data(), b.v->size());
}
// The foundation's comparison is 0 exactly for one shared record: that test
// is made here, without the call.
template <class T>
requires std::is_base_of_v<dorn::TableString, std::remove_const_t<T>>
bool leaf_eq(Ref<T> a, Ref<T> b) noexcept {
  return static_cast<dorn::TableString const&>(*a.v) == static_cast<dorn::TableString const&>(*b.v);
}
template <class T>
requires std::is_base_of_v<dorn::TableString, std::remove_const_t<T>>
bool leaf_eia(Ref<T> a, Ref<T> b) noexcept {
  return same_bytes(a.v->data(), a.v->size(), b.v->data(), b.v->size());
}
template <class T>
requires std::is_base_of_v<dorn::TableString, std::remove_const_t<T>> std::uint64_t leaf_hash(
    Ref<T> a)
noexcept { return a.v->hash(); }
template <class T>
requires std::is_base_of_v<dorn::TableString, std::remove_const_t<T>>
void leaf_fp(Sink& sink, Ref<T> a) { put_bytes(sink, a.v->data(), a.v->size()); }

// Leaves carry no annotation unless they say otherwise.
template <class T>
void leaf_strip(Ref<T>) noexcept {}

// ---------------------------------------------------------------- shared lists

// Writable elements of a block that a vector holds alone (a list the strip
// or a rebuild has just made private).
struct ListAccess {
  template <class T>
  static T* writable(dorn::SharedVector<T>& v) noexcept {
    return v.p_ ? dorn::SharedVector<T>::elements(v.p_) : nullptr;
  }
  // The block pointer itself, for a teardown that takes the list's reference over.
  template <class T>
  static dorn::detail::SharedVectorHeader*& header(dorn::SharedVector<T>& v) noexcept {
    return v.p_;
  }
  // Destroys a dead block of elements that hold no tree below them.
  template <class T>
  static void destroy(dorn::SharedVector<T> const&, dorn::detail::SharedVectorHeader* h) noexcept {
    dorn::SharedVector<T>::destroy(h);
  }
  // A fresh block of n elements (null for n = 0) whose slots fill(slots)
  // writes by copying the bytes of values that are never destroyed after:
  // the reader's move of finished nodes, without a dispatch per node.
  template <class T, class Fill>
  static dorn::SharedVector<T> relocated(arena::Carving& c, std::size_t n, Fill fill) {
    dorn::SharedVector<T> v;
    if (n == 0) return v;
    dorn::detail::SharedVectorHeader* const h = carve<T>(c, n);
    fill(dorn::SharedVector<T>::elements(h));
    h->size = n;
    v.p_ = h;
    return v;
  }
  // A fresh block of the n elements make(0), ..., make(n - 1) (null for n = 0).
  template <class T, class Make>
  static dorn::SharedVector<T> made(arena::Carving& c, std::size_t n, Make const& make) {
    dorn::SharedVector<T> v;
    if (n == 0) return v;
    dorn::detail::SharedVectorHeader* const h = carve<T>(c, n);
    T* const e = dorn::SharedVector<T>::elements(h);
    try {
      for (; h->size < n; ++h->size) ::new (static_cast<void*>(e + h->size)) T(make(h->size));
    } catch (...) {
      for (std::uint64_t i = h->size; i > 0; --i) e[i - 1].~T();
      arena::give(h);
      throw;
    }
    v.p_ = h;
    return v;
  }

 private:
  // A block with room for exactly n node elements, from the reader's storage:
  // only the teardown of a block of nodes knows to give such storage back.
  template <class T>
  static dorn::detail::SharedVectorHeader* carve(arena::Carving& c, std::size_t n) {
    static_assert(requires { typename T::deferred_destruction; });
    using Header = dorn::detail::SharedVectorHeader;
    if (n > (std::numeric_limits<std::size_t>::max() - sizeof(Header)) / sizeof(T))
      throw std::bad_alloc();
    void* const raw = arena::allocate(c, sizeof(Header) + n * sizeof(T));
    return ::new (raw) Header{1, n, 0};
  }
};

template <class L>
using ElementOf = typename std::remove_const_t<L>::value_type;

template <class L>
bool same_block(L const& a, L const& b) noexcept {
  return a.begin() == b.begin();
}

// A fresh, private list of copies of the elements (null when there are none),
// converted back to the list's own type, whose length rule it keeps.
template <class L>
void make_private(L& list) {
  using T = ElementOf<L>;
  dorn::SharedVector<T> fresh(list.begin(), list.end());
  list = L(std::move(fresh));
}

}  // namespace data2::core::detail
