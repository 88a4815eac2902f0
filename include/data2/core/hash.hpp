/// The hash and fingerprint primitives that every node family uses.
///
/// Hash: the 64-bit combine step and the range over it. combine(0, 1) is
/// 0xbbddcb5b9bc10e60; an empty range hashes to 0. A cache slot holds 0 until
/// the hash is known, so a content whose hash is 0 is simply recomputed.
/// Fingerprint: bytes fed to a sink as (pointer, length) pieces; integers are
/// written big-endian in their width, texts as their bytes, with no framing.
///
/// @code
///   std::uint64_t h = data2::core::combine(0, 42);
///   std::string bytes;
///   data2::core::Sink sink = [&](char const* p, unsigned long n) { bytes.append(p, n); };
///   data2::core::put_u64(sink, 7);   // 00 00 00 00 00 00 00 07
/// @endcode
/// @file
#pragma once

#include <dorn/numeric.hpp>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace data2::core {

/// The receiver of a fingerprint: called with (pointer, length) pieces whose
/// concatenation is the fingerprint. An empty function throws
/// std::bad_function_call at the first piece.
using Sink = std::function<void(char const*, unsigned long)>;

/// Folds the value v into the seed h (the 64-bit multiply-xorshift step).
inline constexpr std::uint64_t combine(std::uint64_t h, std::uint64_t v) noexcept {
  constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
  std::uint64_t k = v * m;
  k ^= k >> 47;
  k *= m;
  h ^= k;
  h *= m;
  h += 0xe6546b64ULL;
  return h;
}

/// Range over element hashes: start from 0 and combine each in order.
template <class It, class HashFn>
std::uint64_t hash_range(It first, It last, HashFn&& hash) {
  std::uint64_t h = 0;
  for (; first != last; ++first) h = combine(h, hash(*first));
  return h;
}

/// Range hash of a text, each byte taken as a signed 8-bit value widened to 64 bits.
inline std::uint64_t hash_bytes(char const* p, std::size_t n) noexcept {
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < n; ++i)
    h = combine(
        h, static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(p[i]))));
  return h;
}

/// A cached hash: relaxed atomic, 0 = not computed. Readers on several threads
/// may fill it at once; they all store the same value.
class HashCache {
 public:
  /// Not computed.
  HashCache() noexcept = default;
  /// Carries the other cache's value over.
  HashCache(HashCache const& o) noexcept : v_(o.get()) {}
  /// @copydoc HashCache(HashCache const&)
  HashCache& operator=(HashCache const& o) noexcept {
    set(o.get());
    return *this;
  }
  /// The cached value; 0 when not computed.
  std::uint64_t get() const noexcept { return v_.load(std::memory_order_relaxed); }
  /// Stores a value; const, since filling a cache does not change the node.
  void set(std::uint64_t v) const noexcept { v_.store(v, std::memory_order_relaxed); }
  /// Back to not computed.
  void reset() const noexcept { set(0); }
  /// The cached value, computing and storing it with f() while it is 0.
  template <class F>
  std::uint64_t get_or(F&& f) const {
    std::uint64_t h = get();
    if (h == 0) {
      h = f();
      set(h);
    }
    return h;
  }

 private:
  mutable std::atomic<std::uint64_t> v_{0};
};

/// Writes v big-endian in its width at out. Block writers fill a buffer with it
/// and hand the sink the whole block: one sink call per element costs more
/// than the encoding.
template <class U>
inline void write_be(char* out, U v) noexcept {
  static_assert(sizeof(U) <= 8);
  // The value's bytes at the top of a word, swapped once: a byte loop is not
  // folded into one swap for eight bytes.
  std::uint64_t x = static_cast<std::uint64_t>(v) << (64 - 8 * sizeof(U)) % 64;
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  std::memcpy(out, &x, sizeof(U));
}
/// Feeds v to the sink, big-endian in its width.
template <class U>
inline void put_be(Sink& sink, U v) {
  char b[sizeof(U)];
  write_be(b, v);
  sink(b, sizeof(U));
}
/// One byte.
inline void put_u8(Sink& sink, std::uint8_t v) { put_be(sink, v); }
/// Four bytes, big-endian.
inline void put_u32(Sink& sink, std::uint32_t v) { put_be(sink, v); }
/// Four bytes, big-endian, two's complement.
inline void put_i32(Sink& sink, std::int32_t v) { put_be(sink, static_cast<std::uint32_t>(v)); }
/// Eight bytes, big-endian.
inline void put_u64(Sink& sink, std::uint64_t v) { put_be(sink, v); }
/// The bytes as they are, with no length; nothing reaches the sink for n = 0.
inline void put_bytes(Sink& sink, char const* p, std::size_t n) {
  if (n != 0) sink(p, n);
}
/// @copydoc put_bytes(Sink&, char const*, std::size_t)
inline void put_bytes(Sink& sink, std::string_view s) { put_bytes(sink, s.data(), s.size()); }

/// The double a fingerprint writes for v: one NaN, the foundation's own
/// infinities, and +0 for -0, so that values that compare equal fingerprint
/// alike. Every other value, subnormals included, keeps its bits.
inline double fingerprint_double(double v) noexcept {
  if (std::isnan(v)) return dorn::detail::GetNaN<double>();
  if (std::isinf(v))
    return v > 0 ? dorn::detail::GetInf<double>() : -dorn::detail::GetInf<double>();
  return v == 0.0 ? 0.0 : v;
}
/// A double as its canonical bit pattern, high 32 bits first.
inline void put_double(Sink& sink, double v) {
  auto const [hi, lo] = dorn::to_ints(fingerprint_double(v));
  put_i32(sink, hi);
  put_i32(sink, lo);
}

}  // namespace data2::core

/// std::hash for a type of the node protocol, by its hash_value, so that the
/// type can key the standard unordered containers. Used once per type, at the
/// end of the header that declares it and outside every namespace:
/// `DATA2_CORE_STD_HASH(data2::core::Expr);`. Every protocol type of the
/// library has one: Expr, Argument, Arguments, ValueData, Value, RefArg,
/// ValueToken, ConstantExpr, ArgSpec, TypeExpr, DataTypeExpr, SizeExpr and UnitExpr.
#define DATA2_CORE_STD_HASH(type)                     \
  template <>                                         \
  struct std::hash<type> {                            \
    std::size_t operator()(type const& v) const {     \
      return static_cast<std::size_t>(hash_value(v)); \
    }                                                 \
  }
