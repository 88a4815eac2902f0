// Interned strings of the foundation: table strings, identifiers and number
// strings. A table string is one pointer to a record in a process-wide table
// that lives until the process ends; equal texts share one record, so copies
// are pointer copies and equality is pointer identity.
//
//   dorn::BasicTableString<char> s("abc", 3);
//   dorn::ZelId id = dorn::detail::ZelIdCheck{}("gain", 4);   // throws on "2x"
//   assert(s.size() == 3 && id == dorn::detail::ZelIdCheck{}("gain", 4));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace dorn {

namespace detail {
// The interned record: hash and size, followed by the bytes and a terminating 0.
struct TableStringRep {
  std::uint64_t hash;
  std::size_t size;
  char const* text() const noexcept { return reinterpret_cast<char const*>(this + 1); }
};
TableStringRep const* intern(char const* data, std::size_t size);
TableStringRep const* empty_rep() noexcept;
}  // namespace detail

template <class Char>
class BasicTableString;

template <>
class BasicTableString<char> {
 public:
  BasicTableString() noexcept : rep_(detail::empty_rep()) {}
  BasicTableString(char const* data, std::size_t size) : rep_(detail::intern(data, size)) {}
  explicit BasicTableString(std::string_view text) : BasicTableString(text.data(), text.size()) {}

  char const* begin() const noexcept { return rep_->text(); }
  char const* end() const noexcept { return rep_->text() + rep_->size; }
  char const* data() const noexcept { return rep_->text(); }
  std::size_t size() const noexcept { return rep_->size; }
  bool empty() const noexcept { return rep_->size == 0; }

  // Range hash of the bytes, each taken as a signed 8-bit value.
  std::uint64_t hash() const noexcept { return rep_->hash; }
  // Zero exactly when the texts are equal; otherwise the sign of a byte-wise
  // comparison (bytes as signed values, shorter text first).
  int compare_(BasicTableString const& other) const noexcept;

  std::string_view view() const noexcept { return {data(), size()}; }
  std::string str() const { return std::string(data(), size()); }
  explicit operator std::string() const { return str(); }

  friend bool operator==(BasicTableString const& a, BasicTableString const& b) noexcept {
    return a.rep_ == b.rep_;
  }

 private:
  detail::TableStringRep const* rep_;
};

using TableString = BasicTableString<char>;

inline std::size_t hash_value(TableString const& s) noexcept { return s.hash(); }
// The bytes as they are (identifiers and number strings too), written
// unformatted: the stream's fill and width neither reach them nor are used up.
std::ostream& operator<<(std::ostream& os, TableString const& s);

namespace detail {
struct ZelIdCheck;
struct NumberStringCheck;
}  // namespace detail

// An identifier: letter, then letters, digits and '_'.
class ZelId : public TableString {
 public:
  ZelId() noexcept = default;  // the default identifier: the empty text

 private:
  friend struct detail::ZelIdCheck;
  explicit ZelId(TableString s) noexcept : TableString(s) {}
};

// The exact text of a number literal, sign included.
class NumberString : public TableString {
 public:
  NumberString();  // the default number string: "0"

 private:
  friend struct detail::NumberStringCheck;
  explicit NumberString(TableString s) noexcept : TableString(s) {}
};

// Holds either an identifier or a reference to one that outlives the proxy.
template <class T>
class StringProxy {
 public:
  explicit StringProxy(T value) : own_(std::move(value)), ref_(nullptr) {}
  StringProxy(std::reference_wrapper<T const> ref) : own_(), ref_(&ref.get()) {}
  T const& get() const noexcept { return ref_ ? *ref_ : own_; }
  operator T const&() const noexcept { return get(); }

 private:
  T own_;
  T const* ref_;
};

namespace detail {

// Identifier check: throws dorn::MessageException ("dorn:strings", "InvalidIdentifier").
struct ZelIdCheck {
  ZelId operator()(char const* data, std::size_t size) const;
  ZelId operator()() const noexcept { return ZelId(); }
};

// Number-literal check: exactly the literals the expression parser reads (optional
// sign; digits with optional fraction or '.' and digits; optional exponent; or
// nan, nan(...), inf, infinity in any case). Throws dorn::MessageException
// ("dorn:strings", "InvalidNumberString").
struct NumberStringCheck {
  NumberString operator()(char const* data, std::size_t size) const;
  NumberString operator()() const { return NumberString(); }
};

// Splits "a.b.c" into its identifiers; each part goes through ZelIdCheck.
std::vector<ZelId> parse_ids(char const* data, std::size_t size);

}  // namespace detail

// ASCII lower case.
std::string lower(std::string_view text);

}  // namespace dorn

template <>
struct std::hash<dorn::TableString> {
  std::size_t operator()(dorn::TableString const& s) const noexcept { return s.hash(); }
};
template <>
struct std::hash<dorn::ZelId> {
  std::size_t operator()(dorn::ZelId const& s) const noexcept { return s.hash(); }
};
template <>
struct std::hash<dorn::NumberString> {
  std::size_t operator()(dorn::NumberString const& s) const noexcept { return s.hash(); }
};
