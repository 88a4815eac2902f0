// The closed, ordered list of a node family's alternatives, and the dispatch
// on an alternative index that every protocol operation of the family goes
// through. Declaring the list once lets it drive storage, indices and visits,
// so an operation cannot forget an alternative.
//
//   using Alts = data2::core::Alternatives<int, double>;
//   static_assert(Alts::index_of<double> == 1);
//   auto n = data2::core::dispatch<int>(Alts{}, 1, "invalid visit", [](auto t) { return 7; });
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace data2::core {

template <class... Ts>
struct Alternatives {
  static constexpr std::size_t size = sizeof...(Ts);

  template <class T>
  static constexpr std::uint64_t index_of = [] {
    constexpr bool hits[] = {std::is_same_v<T, Ts>...};
    std::uint64_t i = 0;
    while (i < sizeof...(Ts) && !hits[i]) ++i;
    return i;
  }();

  template <class T>
  static constexpr bool contains = index_of<T> < sizeof...(Ts);

  // Raw storage for exactly one alternative, sized and aligned for the largest.
  struct alignas(Ts...) Storage {
    template <class T>
    T* as() noexcept {
      return std::launder(reinterpret_cast<T*>(bytes));
    }
    template <class T>
    T const* as() const noexcept {
      return std::launder(reinterpret_cast<T const*>(bytes));
    }
    unsigned char bytes[std::max({sizeof(Ts)...})];
  };
};

namespace detail {
// The std::variant of a node family, or std::logic_error(what) when it holds
// no alternative: "bad visit" for copies and moves, "invalid visit" for visits.
template <class V>
V& checked(V& v, char const* what) {
  if (v.valueless_by_exception()) throw std::logic_error(what);
  return v;
}

template <class R, class T, class F>
R call_alternative(F& f) {
  return f(std::type_identity<T>{});
}
}  // namespace detail

// Calls f(std::type_identity<T>{}) for the alternative T numbered index, through
// one table of function pointers: each alternative's work gets its own small
// frame, which keeps deep recursive walks cheap on the stack. An index outside
// the list throws std::logic_error(what).
template <class R, class... Ts, class F>
R dispatch(Alternatives<Ts...>, std::uint64_t index, char const* what, F&& f) {
  using Fn = R (*)(std::remove_reference_t<F>&);
  static constexpr Fn table[] = {&detail::call_alternative<R, Ts, std::remove_reference_t<F>>...};
  if (index >= sizeof...(Ts)) throw std::logic_error(what);
  return table[index](f);
}

}  // namespace data2::core
