// Per-element rules shared by arrays and constants: the word an element
// hashes and fingerprints as, the three-way order, equality and text.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace lang::core::detail {

// Folds v into h; a 64-bit finaliser on v, then a multiply so the order of
// the words matters.
inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) noexcept {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  v ^= v >> 33;
  return (h ^ v) * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
}

// The 64-bit word of an element. Doubles: the bit pattern, with every NaN made
// the canonical quiet NaN and -0.0 made +0.0, so that equal elements agree.
inline std::uint64_t word(bool v) noexcept { return v ? 1 : 0; }
inline std::uint64_t word(int v) noexcept {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}
inline std::uint64_t word(unsigned long v) noexcept { return v; }
inline std::uint64_t word(double v) noexcept {
  if (v == 0.0) return 0;
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

template <class T>
inline bool equal(T a, T b) noexcept {
  return a == b;
}
template <>
inline bool equal(double a, double b) noexcept {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// 0 equal, 1 less, 2 greater. Doubles: -0.0 equals +0.0; NaN orders after
// every number and equals NaN.
template <class T>
inline std::uint8_t order(T a, T b) noexcept {
  return a < b ? 1 : (b < a ? 2 : 0);
}
template <>
inline std::uint8_t order(double a, double b) noexcept {
  if (a < b) return 1;
  if (b < a) return 2;
  if (a == b) return 0;
  bool const na = std::isnan(a), nb = std::isnan(b);
  return na == nb ? 0 : (na ? 2 : 1);
}

inline void append_text(std::string& out, bool v) { out += v ? "true" : "false"; }
template <class T>
inline void append_text(std::string& out, T v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
// The shortest text that reads back to the same double; NaN and infinities
// as "NaN", "Inf", "-Inf".
inline void append_text(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-Inf" : "Inf";
  } else {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  }
}

inline std::u16string widen(std::string const& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace lang::core::detail
