/*
 * Checks the hash functions, the hash cache and the big-endian byte writers against results
 * written out as literals, so a change in mixing or byte order fails here even if it is consistent
 * with itself. Most checks run through tables of named cases, and the name is printed on failure.
 * For the writers, each case's function is run through d2test::collect, and hex turns the
 * collected bytes into the text that is compared.
 */
#include <gtest/gtest.h>
#include <data2/core/hash.hpp>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fingerprint.hpp"

namespace {

namespace dc = data2::core;

// Hash of a one-field record whose field is a one-field record over a text:
// the shape of a string literal's content.
std::uint64_t nested_text_hash(std::string const& text) {
  // Both levels start from 0 and fold in one field. For "" the byte hash is 0, so the result is
  // combine(0, combine(0, 0)).
  return dc::combine(0, dc::combine(0, dc::hash_bytes(text.data(), text.size())));
}

TEST(Hash, WorkedValues) {
  struct Case {
    std::string name;
    std::uint64_t actual;
    std::uint64_t expected;
  };
  // The string literal cases fold a 1 on top of the nested text hash, after the content and not
  // before it; swapping the two would give another hash.
  std::vector<Case> const cases{
      {"combine(0, 1): a colon argument", dc::combine(0, 1), 0xbbddcb5b9bc10e60ULL},
      {"combine(0, 2): end", dc::combine(0, 2), 0x9655e78b729fb15cULL},
      {"empty string literal", dc::combine(nested_text_hash(""), 1), 0xf492b58c7dbfdc1dULL},
      {"string literal ab", dc::combine(nested_text_hash("ab"), 1), 0x507677eb8b07f08cULL},
      // A byte above 0x7f counts as a negative value, sign-extended.
      {"signed byte", dc::hash_bytes("\xff", 1), dc::combine(0, ~std::uint64_t{0})},
      {"empty text", dc::hash_bytes("", 0), 0},
  };
  for (auto const& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
  // Also proves that combine can run at compile time; a wrong value stops the build instead of
  // failing a test.
  static_assert(dc::combine(0, 1) == 0xbbddcb5b9bc10e60ULL);
}

// The range hash is a left fold, so an empty range gives the starting 0, and 3, 1, 4 must hash
// differently from 4, 1, 3.
TEST(Hash, RangeCombinesInOrderFromZero) {
  std::vector<std::uint64_t> const v{3, 1, 4};
  // The identity stands in for the element hash, so the expected value can be written with combine
  // alone.
  auto id = [](std::uint64_t x) { return x; };
  EXPECT_EQ(dc::hash_range(v.begin(), v.end(), id),
            dc::combine(dc::combine(dc::combine(0, 3), 1), 4));
  EXPECT_EQ(dc::hash_range(v.begin(), v.begin(), id), 0u);
  EXPECT_NE(dc::hash_range(v.begin(), v.end(), id), dc::hash_range(v.rbegin(), v.rend(), id));
}

// A stored 0 means "not filled yet". The counter shows when the passed function really runs,
// because each lambda raises it before it yields its value.
TEST(HashCache, FillsOnceAndRecomputesZero) {
  dc::HashCache cache;
  int calls = 0;
  EXPECT_EQ(cache.get_or([&] { return ++calls, std::uint64_t{42}; }), 42u);
  // The slot already holds 42, so this function must not run and its 7 must not appear.
  EXPECT_EQ(cache.get_or([&] { return ++calls, std::uint64_t{7}; }), 42u);
  EXPECT_EQ(calls, 1);
  dc::HashCache copy = cache;  // a copied handle carries its cache
  EXPECT_EQ(copy.get(), 42u);
  cache.reset();
  EXPECT_EQ(cache.get(), 0u);
  // A content whose hash is 0 is computed on every call.
  EXPECT_EQ(cache.get_or([&] { return ++calls, std::uint64_t{0}; }), 0u);
  EXPECT_EQ(cache.get_or([&] { return ++calls, std::uint64_t{0}; }), 0u);
  // One call for 42 and two for the zero hash, which never counts as filled.
  EXPECT_EQ(calls, 3);
}

std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  // The bytes must be read as unsigned: a negative char shifted right would index before the digit
  // table. For example, 0xa0 gives 'a' and then '0'.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(Fingerprint, WritersAreBigEndianWithoutFraming) {
  struct Case {
    std::string name;
    std::function<void(dc::Sink&)> write;
    std::string expected;
  };
  std::vector<Case> const cases{
      {"u64", [](auto& s) { dc::put_u64(s, 1); }, "00 00 00 00 00 00 00 01"},
      {"u64 high", [](auto& s) { dc::put_u64(s, 0x0102030405060708ULL); },
       "01 02 03 04 05 06 07 08"},
      {"u32", [](auto& s) { dc::put_u32(s, 0xa0b0c0d0u); }, "a0 b0 c0 d0"},
      {"i32 negative", [](auto& s) { dc::put_i32(s, -2); }, "ff ff ff fe"},
      {"u8", [](auto& s) { dc::put_u8(s, 0x7f); }, "7f"},
      {"bytes", [](auto& s) { dc::put_bytes(s, std::string_view("ab")); }, "61 62"},
      {"empty bytes", [](auto& s) { dc::put_bytes(s, std::string_view()); }, ""},
      {"sequence", [](auto& s) { dc::put_u8(s, 1), dc::put_bytes(s, "x", 1), dc::put_u8(s, 2); },
       "01 78 02"},
      {"double", [](auto& s) { dc::put_double(s, 2.5); }, "40 04 00 00 00 00 00 00"},
      {"double -0 as +0", [](auto& s) { dc::put_double(s, -0.0); }, "00 00 00 00 00 00 00 00"},
      {"double negative NaN as the one NaN",
       [](auto& s) { dc::put_double(s, -std::numeric_limits<double>::quiet_NaN()); },
       "7f f8 00 00 00 00 00 00"},
      {"double NaN payload dropped",
       [](auto& s) { dc::put_double(s, std::bit_cast<double>(0x7ff0000000000001ULL)); },
       "7f f8 00 00 00 00 00 00"},
      {"double -inf", [](auto& s) { dc::put_double(s, -std::numeric_limits<double>::infinity()); },
       "ff f0 00 00 00 00 00 00"},
      {"double subnormal keeps its bits",
       [](auto& s) { dc::put_double(s, std::numeric_limits<double>::denorm_min()); },
       "00 00 00 00 00 00 00 01"},
      // A block writer stores several values into one buffer before the sink sees it.
      {"stored block",
       [](auto& s) {
         // Eight bytes for the 64-bit value and four for the 32-bit one, where -2 becomes ff ff ff
         // fe; the sink then gets all twelve in one call.
         char b[12];
         dc::write_be(b, 0x0102030405060708ULL);
         dc::write_be(b + 8, static_cast<std::uint32_t>(-2));
         s(b, sizeof b);
       },
       "01 02 03 04 05 06 07 08 ff ff ff fe"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(hex(d2test::collect(c.write)), c.expected) << c.name;
  }
}

TEST(Fingerprint, SinkWithoutTargetThrows) {
  dc::Sink empty;
  EXPECT_THROW(dc::put_u64(empty, 1), std::bad_function_call);
  // Writing nothing calls nothing.
  EXPECT_NO_THROW(dc::put_bytes(empty, "", 0));
}

}  // namespace
