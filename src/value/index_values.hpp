// Double index values to zero-based positions on a fast, packed path, shared by
// subsindex and the linear paths of indexed reference and assignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace data2::core::detail {

// Elements per block where positions go through a stack buffer.
inline constexpr unsigned long kIndexBlock = 512;

// Doubles below this convert exactly on the fast path.
inline constexpr double kExactLimit = 4503599627370496.0;  // 2^52

using D2 = double __attribute__((vector_size(16)));
using U2 = std::uint64_t __attribute__((vector_size(16)));
using L2 = long __attribute__((vector_size(16)));

// The lanes where some test failed. Each mask is inverted on its own: GCC
// re-normalises the lanes of masks and-ed together, one scalar at a time.
inline U2 failed(L2 a, L2 b, L2 c) noexcept {
  return reinterpret_cast<U2>(~a) | reinterpret_cast<U2>(~b) | reinterpret_cast<U2>(~c);
}

#if defined(__x86_64__)
// Whole quads with 256-bit operations where the processor has them; returns
// how many elements it did, and whether they all passed.
__attribute__((target("avx2"))) inline unsigned long fast_quads(double const* in, unsigned long n,
                                                                unsigned long* out,
                                                                unsigned long shift, double limit,
                                                                bool& ok) noexcept {
  using D4 = double __attribute__((vector_size(32)));
  using U4 = std::uint64_t __attribute__((vector_size(32)));
  using L4 = long __attribute__((vector_size(32)));
  constexpr double magic = kExactLimit;
  constexpr std::uint64_t bias = 0x4330000000000000ULL;
  D4 const one = {1.0, 1.0, 1.0, 1.0};
  D4 const m = {magic, magic, magic, magic};
  D4 const lim = {limit, limit, limit, limit};
  U4 const off = {bias + shift, bias + shift, bias + shift, bias + shift};
  U4 bad = {0, 0, 0, 0};
  unsigned long i = 0;
  for (; i + 4 <= n; i += 4) {
    D4 v;
    std::memcpy(&v, in + i, sizeof v);
    D4 const t = v + m;
    L4 const a = v >= one, b = v < lim, c = t - m == v;
    bad |= reinterpret_cast<U4>(~a) | reinterpret_cast<U4>(~b) | reinterpret_cast<U4>(~c);
    U4 const p = reinterpret_cast<U4>(t) - off;
    std::memcpy(out + i, &p, sizeof p);
  }
  ok = (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
  return i;
}
// The test of fast_reach over whole quads: how many elements it did, whether
// they all passed, and their largest value (at least 1).
__attribute__((target("avx2"))) inline unsigned long reach_quads(double const* in, unsigned long n,
                                                                 bool& ok, double& top) noexcept {
  using D4 = double __attribute__((vector_size(32)));
  using U4 = std::uint64_t __attribute__((vector_size(32)));
  using L4 = long __attribute__((vector_size(32)));
  constexpr double magic = kExactLimit;
  D4 const one = {1.0, 1.0, 1.0, 1.0};
  D4 const m = {magic, magic, magic, magic};
  // Two running maxima, so that one quad's select need not wait for the last.
  D4 mx0 = one, mx1 = one;
  U4 bad = {0, 0, 0, 0};
  unsigned long i = 0;
  for (; i + 4 <= n; i += 4) {
    D4 v;
    std::memcpy(&v, in + i, sizeof v);
    L4 const a = v >= one, b = v < m, c = (v + m) - m == v;
    bad |= reinterpret_cast<U4>(~a) | reinterpret_cast<U4>(~b) | reinterpret_cast<U4>(~c);
    L4 const gt = v > mx0;
    mx0 = reinterpret_cast<D4>((reinterpret_cast<L4>(v) & gt) | (reinterpret_cast<L4>(mx0) & ~gt));
    std::swap(mx0, mx1);
  }
  ok = (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
  top = 1.0;
  for (int k = 0; k < 4; ++k) {
    top = mx0[k] > top ? mx0[k] : top;
    top = mx1[k] > top ? mx1[k] : top;
  }
  return i;
}
inline bool has_avx2() noexcept {
  static bool const yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

// Adding 2^52 to a double in [0, 2^52) leaves its whole part in the low
// mantissa bits, and only a whole number comes back unchanged when 2^52 is
// taken off again, in every rounding mode. So the check and the conversion are
// a few packed operations with no branch, where a conversion to unsigned is a
// branchy scalar sequence. Returns false when some value is not a whole number
// in [1, limit) (limit at most 2^52): that value may still be valid, or only
// beyond a bound, and the caller then takes the exact path; the positions
// written are then meaningless.
inline bool fast_positions(double const* in, unsigned long n, unsigned long* out,
                           unsigned long shift, double limit = kExactLimit) noexcept {
  constexpr double magic = kExactLimit;
  constexpr std::uint64_t bias = 0x4330000000000000ULL;
#if defined(__x86_64__)
  if (has_avx2()) {
    bool ok;
    unsigned long const done = fast_quads(in, n, out, shift, limit, ok);
    if (!ok) return false;
    in += done;
    out += done;
    n -= done;
  }
#endif
  // Written with vector types: the compiler does not vectorise a reduction
  // over double comparisons on its own.
  D2 const one = {1.0, 1.0};
  D2 const m = {magic, magic};
  D2 const lim = {limit, limit};
  U2 const off = {bias + shift, bias + shift};
  U2 bad = {0, 0};
  unsigned long i = 0;
  for (; i + 2 <= n; i += 2) {
    D2 v;
    std::memcpy(&v, in + i, sizeof v);
    D2 const t = v + m;
    bad |= failed(v >= one, v < lim, t - m == v);
    U2 const p = reinterpret_cast<U2>(t) - off;
    std::memcpy(out + i, &p, sizeof p);
  }
  std::uint64_t b = bad[0] | bad[1];
  for (; i < n; ++i) {
    double const v = in[i];
    double const t = v + magic;
    b |= !((v >= 1.0) & (v < limit) & (t - magic == v));
    out[i] = std::bit_cast<std::uint64_t>(t) - (bias + shift);
  }
  return b == 0;
}

// The same test over n > 0 values without converting them: true when all pass,
// with the largest in `reach` (exact: a whole number below 2^52).
inline bool fast_reach(double const* in, unsigned long n, unsigned long& reach) noexcept {
  constexpr double magic = kExactLimit;
  double quadTop = 1.0;
#if defined(__x86_64__)
  if (has_avx2()) {
    bool ok;
    unsigned long const done = reach_quads(in, n, ok, quadTop);
    if (!ok) return false;
    in += done;
    n -= done;
  }
#endif
  D2 const one = {1.0, 1.0};
  D2 const m = {magic, magic};
  // Four running maxima, so that the selects of one pair do not wait for the
  // previous pair's.
  D2 mx[4] = {one, one, one, one};
  U2 bad = {0, 0};
  auto step = [&](D2& top, double const* p) {
    D2 v;
    std::memcpy(&v, p, sizeof v);
    bad |= failed(v >= one, v < m, (v + m) - m == v);
    // Lanes of failed values may carry NaN into top; it is not used then.
    L2 const gt = v > top;
    top = reinterpret_cast<D2>((reinterpret_cast<L2>(v) & gt) | (reinterpret_cast<L2>(top) & ~gt));
  };
  unsigned long i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 4; ++k) step(mx[k], in + i + 2 * k);
  for (; i + 2 <= n; i += 2) step(mx[0], in + i);
  std::uint64_t b = bad[0] | bad[1];
  double top = quadTop;
  for (D2 const& x : mx) {
    top = x[0] > top ? x[0] : top;
    top = x[1] > top ? x[1] : top;
  }
  if (i < n) {
    double const v = in[i];
    b |= !((v >= 1.0) & (v < magic) & ((v + magic) - magic == v));
    top = v > top ? v : top;
  }
  if (b != 0) return false;
  reach = static_cast<unsigned long>(top);
  return true;
}

// The fast path's limit for one-based positions below `bound`.
inline double fast_limit(unsigned long bound) noexcept {
  return bound < 4503599627370496UL ? static_cast<double>(bound + 1) : kExactLimit;
}

}  // namespace data2::core::detail
