/// Ordering mixins of the foundation. A type T that offers a three-way
/// `compare(T const&, T const&)` (found by argument-dependent lookup; 0 equal,
/// 1 less, 2 greater, 3 unordered) derives from `dorn::Relatable<T, Equality>` to
/// get `<`, `<=`, `>`, `>=` from it. With dorn::NativeEquality, T keeps its own
/// `operator==`; with dorn::EqualityFromCompare, `a == b` is `compare(a, b) == 0`.
/// `dorn::TupleWrapper<Derived, Members...>` is a record whose compare runs over
/// its members in order, and whose equality comes from that compare.
///
/// @code
///   struct Colon : dorn::TupleWrapper<Colon> {};  // no members
///   struct Span : dorn::TupleWrapper<Span, int, int> {
///     using TupleWrapper::TupleWrapper;
///   };
///   assert(Colon() == Colon() && Span(1, 2) < Span(1, 3));
/// @endcode
/// @file
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace dorn {

namespace detail {

// a < b iff compare is 1, a > b iff 2, a <= b iff not 2, a >= b iff not 1; an
// unordered pair (3) is therefore both <= and >=, and neither < nor >.
template <class T>
struct OrderingOperators {
  friend bool operator<(T const& a, T const& b) { return compare(a, b) == 1; }
  friend bool operator>(T const& a, T const& b) { return compare(a, b) == 2; }
  friend bool operator<=(T const& a, T const& b) { return compare(a, b) != 2; }
  friend bool operator>=(T const& a, T const& b) { return compare(a, b) != 1; }
};

}  // namespace detail

/// T keeps its own operator==.
struct NativeEquality {};
/// `a == b` is `compare(a, b) == 0`.
struct EqualityFromCompare {};

/// `<`, `<=`, `>` and `>=` of T from its three-way compare: `a < b` when compare
/// gives 1, `a > b` when 2, `a <= b` unless 2, `a >= b` unless 1, so a pair that
/// compares 3 (unordered) is both `<=` and `>=` and neither `<` nor `>`.
template <class T, class Equality>
struct Relatable;

/// The relational operators only; T defines its own operator==.
template <class T>
struct Relatable<T, NativeEquality> : detail::OrderingOperators<T> {};

/// The relational operators and an operator== from compare.
template <class T>
struct Relatable<T, EqualityFromCompare> : detail::OrderingOperators<T> {
  /// `compare(a, b) == 0`.
  friend bool operator==(T const& a, T const& b) { return compare(a, b) == 0; }
};

namespace detail {
// Three-way comparison of one member: arithmetic values by <, anything else
// by its own compare.
template <class M>
std::uint8_t compare_member(M const& a, M const& b) {
  if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M>) {
    return a < b ? 1 : (b < a ? 2 : 0);
  } else {
    return static_cast<std::uint8_t>(compare(a, b));
  }
}
}  // namespace detail

/// A record of the given members, ordered and compared member by member.
template <class Derived, class... Members>
class TupleWrapper : public Relatable<Derived, EqualityFromCompare> {
 public:
  /// Default members.
  TupleWrapper() = default;
  /// The members, moved in.
  explicit TupleWrapper(Members... members) requires(sizeof...(Members) > 0)
      : members_(std::move(members)...) {}

  /// Member I.
  template <std::size_t I>
  auto const& get() const noexcept {
    return std::get<I>(members_);
  }
  /// All members.
  std::tuple<Members...> const& members() const noexcept { return members_; }

  /// Member by member in declaration order; the first that is not equal
  /// decides (an unordered 3 included). Without members, always 0.
  friend std::uint8_t compare(Derived const& a, Derived const& b) {
    return compare_from(static_cast<TupleWrapper const&>(a), static_cast<TupleWrapper const&>(b),
                        std::index_sequence_for<Members...>{});
  }

 private:
  template <std::size_t... I>
  static std::uint8_t compare_from(TupleWrapper const& a, TupleWrapper const& b,
                                   std::index_sequence<I...>) {
    std::uint8_t r = 0;
    (void)(((r = detail::compare_member(std::get<I>(a.members_), std::get<I>(b.members_))) != 0) ||
           ...);
    return r;
  }

  [[no_unique_address]] std::tuple<Members...> members_;
};

}  // namespace dorn
