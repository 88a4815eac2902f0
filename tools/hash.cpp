// d2 hash: each expression's 64-bit hash and its fingerprint bytes, in hex.
#include "d2.hpp"

#include <data2/core/hash.hpp>

#include <cstdint>
#include <string>

namespace d2 {

namespace {

// Each parsed expression yields two hex strings: its 64-bit hash, zero-padded to sixteen digits,
// and the whole byte sequence that incorporate_data feeds to a sink. Both go through hex, which
// writes two lowercase digits per byte, high nibble first.
std::string hex(unsigned char const* bytes, std::size_t n) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

Subcommand add_hash(CLI::App& d2) {
  return add_per_expression(
      d2, "hash", "Print each expression's hash and fingerprint in hex: 0xHASH FINGERPRINT",
      [](Session& s, Where const& where, std::string const&, data2::core::Expr const& e) {
        std::uint64_t const h = data2::core::hash_value(e);
        unsigned char be[8];
        // Most significant byte first, so the hex reads as the number does whatever the machine's
        // byte order: 0x1234 ends in bytes 12 34 and prints as 0x0000000000001234.
        for (int i = 0; i < 8; ++i) be[i] = static_cast<unsigned char>(h >> (56 - 8 * i));
        std::string const hash = "0x" + hex(be, sizeof be);
        std::string bytes;
        // The sink appends, so the fingerprint is complete even if the data comes in several
        // pieces.
        data2::core::Sink sink = [&bytes](char const* p, unsigned long n) { bytes.append(p, n); };
        data2::core::incorporate_data(sink, e);
        std::string const fingerprint =
            hex(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
        if (s.json()) {
          Json j = Session::place(where);
          j["hash"] = hash;
          j["fingerprint"] = fingerprint;
          return s.emit(j);
        }
        s.out() << hash << ' ' << fingerprint << '\n';
      });
}

}  // namespace d2
