/// A node family: a closed, ordered list of alternatives, one of which a node
/// holds at a time together with its zero-based index. The list is declared
/// once and drives the storage, the index of each alternative and every
/// dispatch on it, so that no operation can forget an alternative: a visit
/// must handle all of them or fail to compile.
///
/// @code
///   struct Shape : data2::core::Family<Shape, data2::core::Alternatives<Circle, Square>> {
///     using Family::Family;   // Shape(Circle), Shape(Square)
///   };
///   double area = visit([](auto const& s) { return s.area(); }, shape);
/// @endcode
/// @file
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <dorn/message.hpp>

namespace data2::core {

/// The ordered list of a family's alternatives; the position in the list is
/// the alternative's index.
template <class... Ts>
struct Alternatives {
  /// The number of alternatives.
  static constexpr std::size_t size = sizeof...(Ts);
  /// The alternative of index 0.
  using first = std::tuple_element_t<0, std::tuple<Ts...>>;

  /// The index of T, or size when T is not in the list.
  template <class T>
  static constexpr std::uint64_t index_of = [] {
    constexpr bool hits[] = {std::is_same_v<T, Ts>...};
    std::uint64_t i = 0;
    while (i < sizeof...(Ts) && !hits[i]) ++i;
    return i;
  }();

  /// Whether T is one of the alternatives.
  template <class T>
  static constexpr bool contains = index_of<T> < sizeof...(Ts);

  /// Raw storage for exactly one alternative, sized and aligned for the largest.
  struct alignas(Ts...) Storage {
    /// The bytes as the alternative T that was constructed in them.
    template <class T>
    T* as() noexcept {
      return std::launder(reinterpret_cast<T*>(bytes));
    }
    /// @copydoc as()
    template <class T>
    T const* as() const noexcept {
      return std::launder(reinterpret_cast<T const*>(bytes));
    }
    /// Room for the largest alternative.
    unsigned char bytes[std::max({sizeof(Ts)...})];
  };
};

namespace detail {

inline constexpr char kBadVisit[] = "bad visit";
inline constexpr char kInvalidVisit[] = "invalid visit";

// The library's own access to a node's alternative, for in-place rewrites.
struct FamilyAccess;
// Selects the relocating constructors, which only FamilyAccess reaches.
struct Relocation {};
// Defined only by tests that need to forge an alternative index.
struct TestPeer;

// One case of the dispatch switch: alternative I when the list has it.
#define D2_DISPATCH_CASE(I)                                                        \
  case I:                                                                          \
    if constexpr (I < sizeof...(Ts))                                               \
      return f(std::type_identity<std::tuple_element_t<I, std::tuple<Ts...>>>{});   \
    [[fallthrough]];

template <class R, class... Ts, class F>
[[gnu::always_inline]] inline R dispatch_switch(std::uint64_t index, F& f) {
  static_assert(sizeof...(Ts) <= 32, "a family has at most 32 alternatives");
  switch (index) {
    D2_DISPATCH_CASE(0)
    D2_DISPATCH_CASE(1)
    D2_DISPATCH_CASE(2)
    D2_DISPATCH_CASE(3)
    D2_DISPATCH_CASE(4)
    D2_DISPATCH_CASE(5)
    D2_DISPATCH_CASE(6)
    D2_DISPATCH_CASE(7)
    D2_DISPATCH_CASE(8)
    D2_DISPATCH_CASE(9)
    D2_DISPATCH_CASE(10)
    D2_DISPATCH_CASE(11)
    D2_DISPATCH_CASE(12)
    D2_DISPATCH_CASE(13)
    D2_DISPATCH_CASE(14)
    D2_DISPATCH_CASE(15)
    D2_DISPATCH_CASE(16)
    D2_DISPATCH_CASE(17)
    D2_DISPATCH_CASE(18)
    D2_DISPATCH_CASE(19)
    D2_DISPATCH_CASE(20)
    D2_DISPATCH_CASE(21)
    D2_DISPATCH_CASE(22)
    D2_DISPATCH_CASE(23)
    D2_DISPATCH_CASE(24)
    D2_DISPATCH_CASE(25)
    D2_DISPATCH_CASE(26)
    D2_DISPATCH_CASE(27)
    D2_DISPATCH_CASE(28)
    D2_DISPATCH_CASE(29)
    D2_DISPATCH_CASE(30)
    D2_DISPATCH_CASE(31)
    default:
      break;
  }
  __builtin_unreachable();  // the caller has checked the index
}
#undef D2_DISPATCH_CASE

}  // namespace detail

/// Calls f(std::type_identity<T>{}) for the alternative T numbered index; an
/// index outside the list throws std::logic_error(what). One switch, so that
/// each alternative's work is inlined behind a jump table.
template <class R, class... Ts, class F>
[[gnu::always_inline]] inline R dispatch(Alternatives<Ts...>, std::uint64_t index, char const* what,
                                         F&& f) {
  if (index >= sizeof...(Ts)) throw std::logic_error(what);
  return detail::dispatch_switch<R, Ts...>(index, f);
}

template <class Derived, class Alts>
class Family;

/// The base of every node family. It holds the index (an unsigned 64-bit
/// integer beside the payload) and the payload, copies and moves through the
/// list ("bad visit" for an index outside it), and destroys nothing for such
/// an index.
template <class Derived, class... Ts>
class Family<Derived, Alternatives<Ts...>> {
 public:
  /// The family's list of alternatives.
  using Alternatives = core::Alternatives<Ts...>;
  /// A dead block of a family's nodes is torn down by a loop that destroys
  /// trees of any depth without recursing (reap_block, shared_vector.hpp).
  using deferred_destruction = void;

  /// One converting constructor per alternative: the alternative by value,
  /// moved in.
  template <class T>
  requires(Alternatives::template contains<T>) Family(T alt)
  noexcept(std::is_nothrow_move_constructible_v<T>) : index_(Alternatives::template index_of<T>) {
    ::new (storage_.bytes) T(std::move(alt));
  }
  /// Copies the alternative; "bad visit" for an index outside the list.
  Family(Family const& o) : index_(o.index_) {
    dispatch<void>(Alternatives{}, index_, detail::kBadVisit, [&](auto t) {
      using T = typename decltype(t)::type;
      ::new (storage_.bytes) T(*o.storage_.template as<T>());
    });
  }
  /// A moved-from node keeps its index but owns nothing; it may only be
  /// destroyed or assigned.
  Family(Family&& o) : index_(o.index_) {
    dispatch<void>(Alternatives{}, index_, detail::kBadVisit, [&](auto t) {
      using T = typename decltype(t)::type;
      ::new (storage_.bytes) T(std::move(*o.storage_.template as<T>()));
    });
  }
  /// By value: the parameter is the copy, and the contents are exchanged.
  Family& operator=(Family o) {
    swap(*this, o);
    return *this;
  }
  /// Releases the payload; nothing for an index outside the list.
  ~Family() {
    if (index_ >= Alternatives::size) return;
    dispatch<void>(Alternatives{}, index_, detail::kInvalidVisit, [&](auto t) {
      using T = typename decltype(t)::type;
      storage_.template as<T>()->~T();
    });
  }

  /// Exchanges two nodes; "bad visit" when either index is outside the list.
  // Checked up front: a failure half-way would leave a destroyed payload.
  friend void swap(Family& a, Family& b) {
    if (a.index_ >= Alternatives::size || b.index_ >= Alternatives::size)
      throw std::logic_error(detail::kBadVisit);
    if (&a == &b) return;
    Family t(std::move(a));
    a.~Family();
    ::new (&a) Family(std::move(b));
    b.~Family();
    ::new (&b) Family(std::move(t));
  }

  /// The alternative index.
  std::uint64_t id() const noexcept { return index_; }

 private:
  friend struct detail::FamilyAccess;
  friend struct detail::TestPeer;

  // Take over the bytes of a node or of an alternative, whose holder then
  // owns nothing and must not destroy it: a move without the dispatch, for
  // payloads that hold no pointer into themselves, as the reader's are.
  Family(detail::Relocation, Family& o) noexcept : index_(o.index_) {
    std::memcpy(static_cast<void*>(&storage_), static_cast<void const*>(&o.storage_),
                sizeof storage_);
  }
  template <class T>
  requires(Alternatives::template contains<T>) Family(detail::Relocation, T& alt)
  noexcept : index_(Alternatives::template index_of<T>) {
    std::memcpy(static_cast<void*>(storage_.bytes), static_cast<void const*>(&alt), sizeof(T));
  }

  template <class T, class N>
  friend T const* get_if(N const* n) noexcept;

  std::uint64_t index_;
  typename Alternatives::Storage storage_;
};

/// A type derived from its own Family base.
template <class N>
concept NodeFamily = requires {
  typename N::Alternatives;
}
&&std::is_base_of_v<Family<N, typename N::Alternatives>, N>;

/// The alternative T, or null when n holds another one (or n is null).
template <class T, class N>
T const* get_if(N const* n) noexcept {
  static_assert(NodeFamily<N> && N::Alternatives::template contains<T>);
  using Base = Family<N, typename N::Alternatives>;
  Base const* b = n;
  return b && b->index_ == N::Alternatives::template index_of<T> ? b->storage_.template as<T>()
                                                                 : nullptr;
}

/// The alternative T; another one throws dorn::BadGet.
template <class T, NodeFamily N>
T const& get(N const& n) {
  if (auto const* p = get_if<T>(&n)) return *p;
  throw dorn::BadGet(typeid(T).name());
}

/// f(alternative const&) for the alternative that n holds; an index out of
/// range throws std::logic_error "invalid visit". f must accept every
/// alternative.
template <class F, NodeFamily N>
decltype(auto) visit(F&& f, N const& n) {
  using R = decltype(f(std::declval<typename N::Alternatives::first const&>()));
  Family<N, typename N::Alternatives> const& base = n;
  return dispatch<R>(typename N::Alternatives{}, base.id(), detail::kInvalidVisit,
                     [&](auto t) -> R { return f(*get_if<typename decltype(t)::type>(&n)); });
}

namespace detail {

struct FamilyAccess {
  template <class T, class N>
  static T& alt(N& n) noexcept {
    Family<N, typename N::Alternatives>& b = n;
    return *b.storage_.template as<T>();
  }
  // The index as the family base keeps it, whatever type the node's own id() gives.
  template <class N>
  static std::uint64_t index(N const& n) noexcept {
    Family<N, typename N::Alternatives> const& b = n;
    return b.index_;
  }
  // A node of type N made from the bytes of `from`, which is left owning
  // nothing and must not be destroyed.
  template <class N, class From>
  static N relocated(From& from) noexcept {
    return N(Relocation{}, from);
  }
  template <class N>
  static void check(N const& n, char const* what) {
    if (index(n) >= N::Alternatives::size) throw std::logic_error(what);
  }
  // Both at once, for the operations on pairs, which look at neither node
  // before both indices are known to name alternatives.
  template <class N>
  static void check(N const& a, N const& b, char const* what) {
    if (index(a) >= N::Alternatives::size || index(b) >= N::Alternatives::size)
      throw std::logic_error(what);
  }
};

}  // namespace detail

}  // namespace data2::core
