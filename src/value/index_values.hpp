// Double index values to zero-based positions, the fast way and block by block,
// shared by subsindex and the linear paths of indexed reference and assignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace data2::core::detail {

// Elements converted per stack block by the fused gather and scatter loops.
inline constexpr unsigned long kIndexBlock = 512;

// Adding 2^52 to a double in [0, 2^52) leaves its whole part in the low
// mantissa bits, and only a whole number comes back unchanged when 2^52 is
// taken off again, in every rounding mode. So the check and the conversion are
// a few packed operations with no branch, where a conversion to unsigned is a
// branchy scalar sequence. Returns false when some value is not a whole number
// in [1, 2^52): that value may still be valid (2^52 to 2^64), and the caller
// then takes the exact path; the positions written are then meaningless.
inline bool fast_positions(double const* in, unsigned long n, unsigned long* out,
                           unsigned long shift) noexcept {
  constexpr double magic = 4503599627370496.0;  // 2^52
  constexpr std::uint64_t bias = 0x4330000000000000ULL;
  // Written with vector types: the compiler does not vectorise a reduction
  // over double comparisons on its own.
  using D2 = double __attribute__((vector_size(16)));
  using U2 = std::uint64_t __attribute__((vector_size(16)));
  D2 const one = {1.0, 1.0};
  D2 const m = {magic, magic};
  U2 const off = {bias + shift, bias + shift};
  U2 bad = {0, 0};
  unsigned long i = 0;
  for (; i + 2 <= n; i += 2) {
    D2 v;
    std::memcpy(&v, in + i, sizeof v);
    D2 const t = v + m;
    bad |= ~reinterpret_cast<U2>((v >= one) & (v < m) & (t - m == v));
    U2 const p = reinterpret_cast<U2>(t) - off;
    std::memcpy(out + i, &p, sizeof p);
  }
  std::uint64_t b = bad[0] | bad[1];
  for (; i < n; ++i) {
    double const v = in[i];
    double const t = v + magic;
    b |= !((v >= 1.0) & (v < magic) & (t - magic == v));
    out[i] = std::bit_cast<std::uint64_t>(t) - (bias + shift);
  }
  return b == 0;
}

}  // namespace data2::core::detail
