// An object made on first use and never destroyed. The library's once-built
// tables live in these, so that they stay usable from the destructors of
// static and thread-local objects elsewhere, which C++ may run after any
// destructor of ours. What a table holds goes back with the process.
#pragma once

#include <new>
#include <utility>

namespace data2::core::detail {

template <class T>
class NeverDestroyed {
 public:
  template <class... A>
  explicit NeverDestroyed(A&&... a) {
    ::new (static_cast<void*>(bytes_)) T(std::forward<A>(a)...);
  }
  NeverDestroyed(NeverDestroyed const&) = delete;
  NeverDestroyed& operator=(NeverDestroyed const&) = delete;

  T const& operator*() const noexcept { return *std::launder(reinterpret_cast<T const*>(bytes_)); }
  T const* operator->() const noexcept { return &**this; }

 private:
  alignas(T) unsigned char bytes_[sizeof(T)];
};

template <class T>
NeverDestroyed(T) -> NeverDestroyed<T>;

}  // namespace data2::core::detail
