// Destruction on a bounded stack, driven by the field lists. When the last
// holder lets a block or record go, the dead storage is torn down by a loop:
// each dead node hands the blocks and records that die with it to the
// destruction's queue (kept in their own storage) instead of destroying them
// inside its own destructor, and the loop goes on until the queue is empty.
// Only the blocks of nodes a few levels below are torn down at once, in
// place. However deep a tree is, its destruction needs a few frames of stack.
#pragma once

#include <data2/core/record.hpp>
#include <data2/core/shared_vector.hpp>

#include "core/arena.hpp"
#include "core/walk.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace data2::core::detail {

using Header = dorn::detail::SharedVectorHeader;

// The dead storage still to free: records and blocks, told apart by the low
// bit of the link (both are at least 8-byte aligned). A waiting item's count
// word holds the link and its second word the function that tears it down.
struct Reaping {
  static constexpr std::uintptr_t kBlock = 1;
  // Dead blocks of tree nodes are torn down inside the one that held them
  // down to this depth, without a trip through the queue; deeper ones wait.
  static constexpr int kInlineDepth = 8;
  std::uintptr_t head = 0;
  int depth = 0;
  arena::Frees frees;

  void push(Record* r, void (*teardown)(Record*, Reaping&) noexcept) noexcept {
    r->count.store(static_cast<std::int64_t>(head), std::memory_order_relaxed);
    r->hash.set(reinterpret_cast<std::uintptr_t>(teardown));
    head = reinterpret_cast<std::uintptr_t>(r);
  }
  void push(Header* h, void (*teardown)(Header*, Reaping&) noexcept) noexcept {
    h->count.store(static_cast<std::int64_t>(head), std::memory_order_relaxed);
    h->capacity = reinterpret_cast<std::uintptr_t>(teardown);
    head = reinterpret_cast<std::uintptr_t>(h) | kBlock;
  }
  // Tears down queued items until none is left; each may queue more.
  void drain() noexcept;
};

struct HandleAccess {
  template <class R>
  static Record*& pointer(Shared<R>& s) noexcept {
    return s.r_;
  }
};

template <class N>
void shed(N& n, Reaping& q) noexcept;

// Gives up a list's reference; a block that dies with it goes to the queue.
template <class L>
[[gnu::always_inline]] inline void shed_list(L& l, Reaping& q) noexcept {
  using T = typename L::value_type;
  Header* h = std::exchange(ListAccess::header(l), nullptr);
  if (!h || !dorn::detail::last_holder(h->count)) return;
  if constexpr (requires { typename T::deferred_destruction; }) {
    if (q.depth < Reaping::kInlineDepth) {
      ++q.depth;
      ListOps<T>::teardown(h, q);
      --q.depth;
    } else {
      q.push(h, &ListOps<T>::teardown);
    }
  } else {
    ListAccess::destroy(l, h);
  }
}

// Whether a dead record of type R may be torn down where it is found, not
// queued: when its fields are leaves and lists only, its teardown queues
// their blocks and ends, so no chain of records can pile up frames.
template <class Tuple>
struct FlatFields;
template <class... Ds>
struct FlatFields<std::tuple<Ds...>> {
  static constexpr bool value =
      ((is_leaf<Ds> || kind_of<Ds> == Kind::List || kind_of<Ds> == Kind::OptList) && ...);
};
template <class R>
constexpr bool flat_record = [] {
  if constexpr (requires { typename R::handle; })
    return FlatFields<decltype(Fields<typename R::handle>::of(std::declval<R&>()))>::value;
  else
    return true;
}();

template <class R>
[[gnu::always_inline]] inline void shed_record(Shared<R>& s, Reaping& q) noexcept {
  Record* r = std::exchange(HandleAccess::pointer(s), nullptr);
  if (!r || !dorn::detail::last_holder(r->count)) return;
  if constexpr (flat_record<R>)
    RecordOps<R>::teardown(r, q);
  else
    q.push(r, &RecordOps<R>::teardown);
}

// The single operand of alternative a, where it has one.
template <class P, class A>
P* single_operand(A& a) noexcept {
  P* p = nullptr;
  if constexpr (Fields<A>::cache != Cache::Record) {
    std::apply(
        [&](auto const&... d) {
          (
              [&] {
                using D = std::remove_cvref_t<decltype(d)>;
                if constexpr (kind_of<D> == Kind::Single)
                  if constexpr (std::is_same_v<typename Desc<D>::ptr, P>) p = d.v;
              }(),
              ...);
        },
        Fields<A>::of(a));
  }
  return p;
}

// A chain of single operands held only here comes down one link at a time:
// each link's own operand is taken out before the link is released.
template <class P>
void shed_single(P& p, Reaping& q) noexcept {
  using E = typename P::element_type;
  P link = std::move(p);
  while (link && link.use_count() == 1) {
    E& e = *link;
    P rest;
    if (FamilyAccess::index(e) < E::Alternatives::size)
      on_alternative_mut(e, [&](auto& a) {
        if (P* inner = single_operand<P>(a)) rest = std::move(*inner);
      });
    shed(e, q);
    link = std::move(rest);
  }
}

template <class D>
[[gnu::always_inline]] inline void shed_field(D const& d, Reaping& q) noexcept {
  constexpr Kind k = kind_of<D>;
  if constexpr (k == Kind::Ref) {
    // A leaf that holds a record of its own gives it up here, so that its
    // destructor has nothing left to release.
    if constexpr (requires { leaf_shed(d, q); }) leaf_shed(d, q);
  } else if constexpr (k == Kind::Child) {
    shed(*d.v, q);
  } else if constexpr (k == Kind::List) {
    shed_list(*d.v, q);
  } else if constexpr (k == Kind::OptChild) {
    if (*d.v) shed(**d.v, q);
  } else if constexpr (k == Kind::OptList) {
    if (*d.v) shed_list(**d.v, q);
  } else if constexpr (k == Kind::Single) {
    shed_single(*d.v, q);
  }
}

template <class A>
[[gnu::always_inline]] inline void shed_composite(A& a, Reaping& q) noexcept {
  using F = Fields<A>;
  if constexpr (F::cache == Cache::Record)
    shed_record(F::handle(a), q);
  else
    std::apply([&](auto const&... d) { (shed_field(d, q), ...); }, F::of(a));
}

// Gives up every reference that n's fields hold, queueing what dies; n is
// left to its destructor with nothing below it.
template <class N>
void shed(N& n, Reaping& q) noexcept {
  if constexpr (is_family_v<N>) {
    if (FamilyAccess::index(n) >= N::Alternatives::size) return;  // a forged index owns nothing
    on_alternative_mut(n, [&](auto& a) { shed_composite(a, q); });
  } else {
    shed_composite(n, q);
  }
}

// Sheds n and ends its life. A family node is taken apart in one dispatch:
// its alternative is shed and destroyed in place, and the family's own
// destructor, which would dispatch again only to do the same, is not run.
template <class N>
[[gnu::always_inline]] inline void dismantle(N& n, Reaping& q) noexcept {
  if constexpr (is_family_v<N>) {
    if (FamilyAccess::index(n) < N::Alternatives::size)
      return on_alternative_mut(n, [&](auto& a) {
        using A = std::remove_reference_t<decltype(a)>;
        shed_composite(a, q);
        a.~A();
      });
  } else {
    shed(n, q);
  }
  n.~N();
}

// The alternatives of family N that own nothing (a number literal, `end`): a
// bit per index. Their nodes end without being looked into.
template <class N>
constexpr std::uint64_t inert_alternatives = [] {
  return []<class... Ts>(Alternatives<Ts...>) {
    std::uint64_t bits = 0, bit = 1;
    ((bits |= std::is_trivially_destructible_v<Ts> ? bit : 0, bit <<= 1), ...);
    return bits;
  }(typename N::Alternatives{});
}();

template <class T>
void ListOps<T>::teardown(Header* h, Reaping& q) noexcept {
  if (q.frees.take_tree(h)) return;
  T* e = reinterpret_cast<T*>(h + 1);
  for (std::uint64_t i = h->size; i > 0; --i) {
    T& n = e[i - 1];
    if constexpr (is_family_v<T>) {
      static_assert(T::Alternatives::size <= 64);
      std::uint64_t const k = FamilyAccess::index(n);
      constexpr std::uint64_t inert = inert_alternatives<T>;
      if (k < T::Alternatives::size && (inert >> k & 1) != 0) continue;
    }
    dismantle(n, q);
  }
  if (!q.frees.take(h)) std::free(h);
}

template <class R>
void RecordOps<R>::teardown(Record* r, Reaping& q) noexcept {
  R* rec = static_cast<R*>(r);
  if (q.frees.take_tree(rec)) return;
  if constexpr (requires { typename R::handle; })
    std::apply([&](auto const&... d) { (shed_field(d, q), ...); },
               Fields<typename R::handle>::of(*rec));
  if (arena::owns(rec)) {
    rec->~R();
    q.frees.take(rec);
  } else {
    delete rec;
  }
}

template <class R>
Record* RecordOps<R>::copy(Record const* r) {
  return new R(*static_cast<R const*>(r));
}

}  // namespace data2::core::detail

// The protocol of family N: six functions, each one walk, and the teardown of
// its lists. Used once per family, in the source that sees the field lists of
// its alternatives.
#define D2_NODE_PROTOCOL(N)                                                       \
  std::uint8_t compare(N const& a, N const& b) {                                  \
    return detail::pairwise<detail::Pairwise::Compare>(a, b);                     \
  }                                                                               \
  bool operator==(N const& a, N const& b) {                                       \
    return detail::pairwise<detail::Pairwise::Equal>(a, b);                       \
  }                                                                               \
  std::uint64_t hash_value(N const& n) { return detail::hash_of(n); }             \
  void incorporate_data(Sink& sink, N const& n) { detail::fingerprint(sink, n); } \
  void strip_annotation_inplace(N& n) { detail::strip(n); }                       \
  bool equal_ignore_annotation(N const& a, N const& b) {                          \
    return detail::pairwise<detail::Pairwise::Eia>(a, b);                         \
  }                                                                               \
  template struct detail::ListOps<N>;
