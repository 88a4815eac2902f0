// Argument references of type and constant expressions: an argument named by
// its position ($2) or by its identifier ($gain). Position references cache
// their hash inline; identifiers hash through the foundation's table string.
//
//   data2::core::ArgSpec second(data2::core::ArgIndex(2));             // $2
//   data2::core::ArgSpec gain(dorn::detail::ZelIdCheck{}("gain", 4));  // $gain
//   assert(compare(second, gain) == 1 && hash_value(second) == hash_value(second));
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>

#include <dorn/table_string.hpp>

#include <cstdint>
#include <iosfwd>
#include <variant>

namespace data2::core {

// A position among the call's arguments, with its cached hash.
class ArgIndex {
 public:
  explicit ArgIndex(std::uint8_t position = 0) noexcept : position_(position) {}
  std::uint8_t position() const noexcept { return position_; }
  HashCache const& hash() const noexcept { return hash_; }

 private:
  std::uint8_t position_;
  HashCache hash_;
};

// 0 ArgIndex, 1 dorn::ZelId.
class ArgSpec {
 public:
  using Value = std::variant<ArgIndex, dorn::ZelId>;

  ArgSpec() noexcept = default;  // position 0
  ArgSpec(ArgIndex index) noexcept : v_(std::move(index)) {}
  ArgSpec(dorn::ZelId name) noexcept : v_(std::move(name)) {}

  std::uint64_t id() const noexcept { return v_.index(); }
  Value const& value() const noexcept { return v_; }
  Value& value() noexcept { return v_; }

  friend void swap(ArgSpec& a, ArgSpec& b) noexcept { a.v_.swap(b.v_); }

 private:
  Value v_;
};

// A position orders before an identifier; positions as unsigned numbers,
// identifiers byte by byte (bytes signed, a proper prefix first).
DATA2_CORE_API std::uint8_t compare(ArgSpec const& a, ArgSpec const& b);
DATA2_CORE_API bool operator==(ArgSpec const& a, ArgSpec const& b);
DATA2_CORE_API std::uint64_t hash_value(ArgSpec const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, ArgSpec const& a);
DATA2_CORE_API void strip_annotation_inplace(ArgSpec& a);
DATA2_CORE_API bool equal_ignore_annotation(ArgSpec const& a, ArgSpec const& b);
// "$2", "$gain".
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ArgSpec const& a);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ArgSpec);
