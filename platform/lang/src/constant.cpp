/*
 * Gives scalar, array and tuple constants their equality, order, hash, text and fingerprint bytes.
 * Each operation on a Constant visits the variant and picks one of three branches: tuples recurse
 * into their elements, arrays hand over to their own methods, and scalars use the shared
 * per-element rules. The variant's index serves as the type code throughout, so the order of its
 * alternatives is part of the contract. Equality and hashing must stay in step, which is why both
 * rest on the index and on the same treatment of NaN and signed zero.
 */
#include <lang/core/constant.hpp>

#include <ostream>
#include <string>
#include <type_traits>

#include "text.hpp"

namespace lang::core {

namespace {

template <class T>
struct is_array : std::false_type {};
template <class T>
struct is_array<Array<T>> : std::true_type {};

// Gathers fingerprint bytes and hands them to the sink in large pieces, so an
// array of a million elements is not a million calls.
class Writer {
 public:
  explicit Writer(std::function<void(char const*, unsigned long)>& sink) : sink_(sink) {}
  // Does not flush: whoever fills a Writer must call flush() last, or the bytes still in the
  // buffer are lost.
  ~Writer() = default;
  Writer(Writer const&) = delete;
  Writer& operator=(Writer const&) = delete;

  template <class U>
  void put(U v) {
    static_assert(std::is_unsigned_v<U>);
    // Room is made before writing, so buf_ cannot overrun and a value is never split between two
    // pieces.
    if (n_ + sizeof(U) > sizeof buf_) flush();
    // The most significant byte goes first whatever the machine's byte order: a 32-bit 1 is
    // written as 0, 0, 0, 1.
    for (std::size_t i = 0; i < sizeof(U); ++i)
      buf_[n_++] = static_cast<char>(static_cast<unsigned char>(v >> (8 * (sizeof(U) - 1 - i))));
  }
  void element(bool v) { put(static_cast<std::uint8_t>(v ? 1 : 0)); }
  void element(int v) { put(static_cast<std::uint32_t>(v)); }
  void element(unsigned long v) { put(static_cast<std::uint64_t>(v)); }
  void element(double v) { put(detail::word(v)); }
  void flush() {
    if (n_ != 0) sink_(buf_, n_);
    n_ = 0;
  }

 private:
  std::function<void(char const*, unsigned long)>& sink_;
  char buf_[4096];
  std::size_t n_ = 0;
};

void write(Writer& w, Constant const& c) {
  // The index leads and lists are preceded by their counts, so values that differ only in type or
  // nesting, such as {1, {2}} and {{1}, 2}, give different bytes.
  w.put(static_cast<std::uint64_t>(c.value().index()));
  std::visit(
      [&](auto const& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Tuple>) {
          w.put(static_cast<std::uint64_t>(v.elements().size()));
          for (Constant const& e : v.elements()) write(w, e);
        } else if constexpr (is_array<V>::value) {
          w.put(static_cast<std::uint64_t>(v.size().size()));
          for (unsigned long d : v.size()) w.put(static_cast<std::uint64_t>(d));
          for (auto const& e : v) w.element(e);
        } else {
          w.element(v);
        }
      },
      c.value());
}

}  // namespace

bool operator==(ScalarConstant const& a, ScalarConstant const& b) noexcept {
  // Without this check std::get would throw on a different alternative, which ends the program in
  // a noexcept function.
  if (a.value().index() != b.value().index()) return false;
  return std::visit([&](auto x) { return detail::equal(x, std::get<decltype(x)>(b.value())); },
                    a.value());
}

std::ostream& operator<<(std::ostream& os, ScalarConstant const& s) {
  std::string text;
  std::visit([&](auto v) { detail::append_text(text, v); }, s.value());
  return detail::write_text(os, text);
}

ScalarType::ScalarType(type::Id id) : id_(id) {
  if (!type::is_valid(id)) type::throw_invalid(id);
}

ScalarType scalar_type(ScalarConstant const& s) noexcept {
  // The index is used as the type code, so the alternatives must stand in the order of the
  // type::Id codes. An invalid code would throw out of a noexcept function.
  return ScalarType(static_cast<type::Id>(s.value().index()));
}

ScalarConstant one(type::Id id) {
  return type::dispatch(id, [](auto t) { return ScalarConstant(typename decltype(t)::type(1)); });
}

// An empty list is stored as a null pointer, which elements() turns back into an empty list.
Tuple::Tuple(Constants elements)
    : elements_(elements.empty() ? nullptr
                                 : std::make_shared<Constants const>(std::move(elements))) {}

Constants const& Tuple::elements() const noexcept {
  static Constants const& empty = *new Constants();  // never destroyed: usable during exit
  return elements_ ? *elements_ : empty;
}

Constant::Constant(ScalarConstant const& s) noexcept
    : value_(std::visit([](auto v) { return Value(v); }, s.value())) {}

ValueType value_type(Constant const& c) noexcept {
  std::size_t const i = c.value().index();
  // Indexes 0 to 3 are scalars, 4 to 7 arrays and anything higher a tuple; a new alternative would
  // shift these bounds.
  return ValueType(i < 4 ? type_kind::SCALAR : (i < 8 ? type_kind::ARRAY : type_kind::TUPLE));
}

std::uint8_t compare(Constant const& a, Constant const& b) noexcept {
  if (std::uint8_t r = detail::order(a.value().index(), b.value().index())) return r;
  return std::visit(
      [&](auto const& x) -> std::uint8_t {
        using V = std::decay_t<decltype(x)>;
        // Never null, because the index check above has returned unless both sides hold the same
        // alternative.
        V const& y = *std::get_if<V>(&b.value());
        if constexpr (std::is_same_v<V, Tuple>) {
          Constants const& l = x.elements();
          Constants const& r = y.elements();
          for (std::size_t i = 0; i < l.size() && i < r.size(); ++i)
            if (std::uint8_t c = compare(l[i], r[i])) return c;
          // With a common prefix the length decides: {1, 2} sorts before {1, 2, 0}, whereas {1, 3}
          // sorts after it at the second element.
          return detail::order(l.size(), r.size());
        } else if constexpr (is_array<V>::value) {
          return x.compare_(y);
        } else {
          return detail::order(x, y);
        }
      },
      a.value());
}

bool operator==(Constant const& a, Constant const& b) noexcept {
  if (a.value().index() != b.value().index()) return false;
  return std::visit(
      [&](auto const& x) -> bool {
        using V = std::decay_t<decltype(x)>;
        V const& y = *std::get_if<V>(&b.value());
        if constexpr (std::is_same_v<V, Tuple>) {
          Constants const& l = x.elements();
          Constants const& r = y.elements();
          if (l.size() != r.size()) return false;
          for (std::size_t i = 0; i < l.size(); ++i)
            if (!(l[i] == r[i])) return false;
          return true;
        } else if constexpr (is_array<V>::value) {
          return x.equal_(y);
        } else {
          return detail::equal(x, y);
        }
      },
      a.value());
}

std::uint64_t hash_value(Constant const& c) noexcept {
  std::uint64_t const content = std::visit(
      [](auto const& x) -> std::uint64_t {
        using V = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<V, Tuple>) {
          std::uint64_t h = detail::mix(0, x.elements().size());
          for (Constant const& e : x.elements()) h = detail::mix(h, hash_value(e));
          return h;
        } else if constexpr (is_array<V>::value) {
          return x.hash();
        } else {
          return detail::word(x);
        }
      },
      c.value());
  // Mixing in the index separates types whose words agree: an int 1 and an unsigned long 1 both
  // have the word 1, yet are unequal constants.
  return detail::mix(detail::mix(0, c.value().index()), content);
}

void incorporate_data(std::function<void(char const*, unsigned long)>& sink, Constant const& c) {
  Writer w(sink);
  write(w, c);
  // Passes on the last, partly filled piece; a small constant reaches the sink only here.
  w.flush();
}

std::ostream& operator<<(std::ostream& os, Constant const& c) {
  std::visit(
      [&](auto const& x) {
        using V = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<V, Tuple>) {
          detail::write_text(os, "{");
          bool first = true;
          for (Constant const& e : x.elements()) {
            if (!first) detail::write_text(os, ", ");
            first = false;
            // Comes back to this operator for nested tuples, giving texts such as "{1, {2, 3}}".
            os << e;
          }
          detail::write_text(os, "}");
        } else if constexpr (is_array<V>::value) {
          x.out(os);
        } else {
          os << ScalarConstant(x);
        }
      },
      c.value());
  return os;
}

}  // namespace lang::core
