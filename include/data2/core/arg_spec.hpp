/// Argument references of type and constant expressions: an argument named by
/// its position ($2) or by its identifier ($gain). Position references cache
/// their hash inline; identifiers hash through the foundation's table string.
///
/// @code
///   data2::core::ArgSpec second(data2::core::ArgIndex(2));             // $2
///   data2::core::ArgSpec gain(data2::core::identifier("gain"));        // $gain
///   assert(compare(second, gain) == 1 && hash_value(second) == hash_value(second));
/// @endcode
/// @file
#pragma once

#include <data2/core/export.hpp>
#include <data2/core/family.hpp>
#include <data2/core/hash.hpp>

#include <dorn/table_string.hpp>

#include <cstdint>
#include <iosfwd>

namespace data2::core {

namespace detail {
template <class T>
struct Fields;
}  // namespace detail

/// A position among the call's arguments, with its cached hash.
class ArgIndex {
 public:
  /// That position (0 to 255).
  explicit ArgIndex(std::uint8_t position = 0) noexcept : position_(position) {}
  /// The position.
  std::uint8_t position() const noexcept { return position_; }
  /// The cached hash (0 = not computed).
  HashCache const& hash() const noexcept { return hash_; }

 private:
  template <class>
  friend struct detail::Fields;
  std::uint8_t position_;
  HashCache hash_;
};

/// A reference to a call argument: 0 ArgIndex (by position), 1 dorn::ZelId
/// (by name).
class DATA2_CORE_API ArgSpec : public Family<ArgSpec, Alternatives<ArgIndex, dorn::ZelId>> {
 public:
  using Family::Family;
  /// Position 0.
  ArgSpec() noexcept : Family(ArgIndex()) {}
};

/// @name Node protocol of ArgSpec
/// @{

/// A position orders before an identifier; positions as unsigned numbers,
/// identifiers byte by byte (bytes signed, a proper prefix first). The
/// fingerprint is the 8-byte index, then the position's byte or the name's bytes.
DATA2_CORE_API std::uint8_t compare(ArgSpec const& a, ArgSpec const& b);
DATA2_CORE_API bool operator==(ArgSpec const& a, ArgSpec const& b);
DATA2_CORE_API std::uint64_t hash_value(ArgSpec const& a);
DATA2_CORE_API void incorporate_data(Sink& sink, ArgSpec const& a);
DATA2_CORE_API void strip_annotation_inplace(ArgSpec& a);
DATA2_CORE_API bool equal_ignore_annotation(ArgSpec const& a, ArgSpec const& b);
/// @}
/// `$2`, `$gain`: the position in decimal, or the name.
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ArgSpec const& a);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ArgSpec);
