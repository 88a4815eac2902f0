// compare, equality, hash, fingerprint and stripping of constant expressions.
#include "samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace samples;
using lang::core::ArraySize;
using lang::core::ScalarConstant;
using lang::core::UniformArray;

// The size is fixed at 2x2, so two results differ only through the scalar. In a fingerprint that
// size is 24 constant bytes at the end: the count 2, then 2 and 2, eight bytes each.
E uniform(ScalarConstant s) { return UniformArray(s, ArraySize{2, 2}); }

// Negating this value flips its sign bit, which gives the normalisation test a second NaN with
// different bytes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives n zero bytes as hex text with single spaces between them and none at either end, so
// callers add the separators themselves: zeros(3) is "00 00 00".
std::string zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " 00" : "00");
  return s;
}

// Both sides are held as spaced hex text rather than raw bytes, so a mismatch prints in a form
// that can be read byte by byte.
struct FingerprintCase {
  char const* what;
  std::string got;
  std::string want;
};

// A fingerprint starts with the alternative's index as eight big-endian bytes, followed by the
// fields in order. For val(1) that is 0x12 (18), eight zero bytes and the single byte 01. Operands
// are embedded as their own complete fingerprints, which is why av1 and av2 recur inside the
// larger cases.
TEST(ConstantExprIdentity, WorkedFingerprints) {
  std::string const av1 = "00 00 00 00 00 00 00 12 " + zeros(8) + " 01";
  std::string const av2 = "00 00 00 00 00 00 00 12 " + zeros(8) + " 02";
  // Field widths vary: data types, operators and accumulators take four bytes, while sizes,
  // dimensions and colon bounds take eight. In the uniform cases the eight-byte word after the
  // index is 1 for int, bool and double alike, so it is not the scalar's type index that the hash
  // uses. The values after it take four, one and eight bytes.
  std::vector<FingerprintCase> const cases = {
      {"arg value $1", hex(fingerprint(val(1))), av1},
      {"colon length without step", hex(fingerprint(E(ColonLength(val(1), std::nullopt, val(2))))),
       "00 00 00 00 00 00 00 1c " + av1 + " " + av2},
      {"eye", hex(fingerprint(E(lang::core::Eye(lang::core::type::DOUBLE, ArraySize{2, 3})))),
       "00 00 00 00 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00 02 "
       "00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03"},
      {"uniform int 5", hex(fingerprint(uniform(ScalarConstant(5)))),
       "00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01 00 00 00 05 "
       "00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02"},
      {"uniform true", hex(fingerprint(uniform(ScalarConstant(true)))),
       "00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01 01 "
       "00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02"},
      {"uniform 1.0", hex(fingerprint(uniform(ScalarConstant(1.0)))),
       "00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 01 3f f0 00 00 00 00 00 00 "
       "00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 02"},
      {"colon", hex(fingerprint(E(lang::core::Colon(1, 2, 9)))),
       "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 02 "
       "00 00 00 00 00 00 00 09"},
      {"pad", hex(fingerprint(E(Pad(2, val(1), val(2), val(1))))),
       "00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 02 " + av1 + " " + av2 + " " + av1},
      {"op", hex(fingerprint(E(E::Op(lang::core::op::MUL, {val(1), val(2)})))),
       "00 00 00 00 00 00 00 04 00 00 00 05 " + av1 + " " + av2},
      {"accum", hex(fingerprint(E(E::Accum(lang::core::accum::ANY, 3, val(1))))),
       "00 00 00 00 00 00 00 05 00 00 00 04 00 00 00 00 00 00 00 03 " + av1},
      {"conversion", hex(fingerprint(E(E::Conversion(lang::core::type::INDEX, val(2))))),
       "00 00 00 00 00 00 00 0e 00 00 00 02 " + av2},
      {"convert data type", hex(fingerprint(E(ConvertDataType(ConcreteDataType(), val(1))))),
       "00 00 00 00 00 00 00 1a " + zeros(8) + " " + zeros(4) + " " + av1},
      {"unitless of 1", hex(fingerprint(E(Unitless()))), "00 00 00 00 00 00 00 16 " + zeros(8)},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // These lengths count raw bytes, not hex text: 8 + 8 + 1 = 17 for the argument value. The colon
  // length has 8 + 17 + 17 = 42, because a missing step writes nothing, not even a marker.
  EXPECT_EQ(fingerprint(val(1)).size(), 17u);
  EXPECT_EQ(fingerprint(E(ColonLength(val(1), std::nullopt, val(2)))).size(), 42u);
}

// Zeros of either sign compare equal, so their differing sign bit must not reach the hash or the
// fingerprint; otherwise equal trees would hash apart. The sign of a NaN is dropped likewise,
// while the two infinities must stay distinct.
TEST(ConstantExprIdentity, DoubleFingerprintsAreNormalised) {
  EXPECT_EQ(fingerprint(uniform(ScalarConstant(-0.0))), fingerprint(uniform(ScalarConstant(0.0))));
  EXPECT_EQ(hash_value(uniform(ScalarConstant(-0.0))), hash_value(uniform(ScalarConstant(0.0))));
  EXPECT_EQ(fingerprint(uniform(ScalarConstant(kNaN))),
            fingerprint(uniform(ScalarConstant(-kNaN))));
  EXPECT_NE(fingerprint(uniform(ScalarConstant(kInf))),
            fingerprint(uniform(ScalarConstant(-kInf))));
}

// Hashes fold the fields into a seed of 0 in order and add the alternative's index last, whereas
// fingerprints put it first. For the argument spec this means the value 1 and then 0; val(1) then
// folds that result and its own index 18.
TEST(ConstantExprIdentity, WorkedHashes) {
  std::uint64_t const spec1 = combine(combine(0, 1), 0);
  EXPECT_EQ(hash_value(pos(1)), spec1);
  EXPECT_EQ(hash_value(val(1)), combine(combine(0, spec1), 18));
  EXPECT_EQ(hash_value(E(lang::core::Colon(1, 2, 9))),
            combine(combine(combine(combine(0, 1), 2), 9), 1));
  // A uniform array: the scalar's word, its type index, then the size.
  std::uint64_t const v5 = combine(0, combine(combine(0, 5), 1));
  EXPECT_EQ(hash_value(uniform(ScalarConstant(5))),
            combine(combine(combine(0, v5), lang::core::hash_value(ArraySize{2, 2})), 3));
  // A negative int is widened with its sign before hashing: -3 enters as 2^64 - 3, not as the
  // 32-bit pattern 0xfffffffd.
  std::uint64_t const neg = combine(0, combine(combine(0, static_cast<std::uint64_t>(-3)), 1));
  EXPECT_EQ(hash_value(uniform(ScalarConstant(-3))),
            combine(combine(combine(0, neg), lang::core::hash_value(ArraySize{2, 2})), 3));
  struct Word {
    double d;
    std::uint64_t w;
  };
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Doubles hash by their bit pattern, as 1.0 shows, except for special values: both zeros become
  // 0, and infinity, minus infinity and NaN take the three highest words. The type index 3 folded
  // in afterwards separates a double from an int with the same word.
  for (Word const c : {Word{0.0, 0}, Word{-0.0, 0}, Word{kInf, max}, Word{-kInf, max - 1},
                       Word{kNaN, max - 2}, Word{1.0, 0x3ff0000000000000ULL}}) {
    std::uint64_t const sv = combine(0, combine(combine(0, c.w), 3));
    EXPECT_EQ(hash_value(uniform(ScalarConstant(c.d))),
              combine(combine(combine(0, sv), lang::core::hash_value(ArraySize{2, 2})), 3))
        << c.d;
  }
  // A missing step hashes as 2^64 - 1.
  std::uint64_t const cl =
      combine(combine(combine(0, hash_value(val(1))), max), hash_value(val(2)));
  // The placeholder is needed only in the hash; the fingerprint of the same node leaves the step
  // out. The closing 28 is the 0x1c that heads that fingerprint.
  EXPECT_EQ(hash_value(E(ColonLength(val(1), std::nullopt, val(2)))), combine(cl, 28));
  E const pad = Pad(2, val(1), val(2), val(3));
  EXPECT_EQ(hash_value(pad),
            combine(combine(combine(combine(combine(0, 2), hash_value(val(1))), hash_value(val(2))),
                            hash_value(val(3))),
                    17));
}

// compare returns 0 for equal, 1 for less, 2 for greater and 3 for unordered. Unlike IEEE
// comparison, two NaNs count as equal here, so a tree containing one still equals its own copy.
// Against a number the result is 3 in both directions, and both < and > are false.
TEST(ConstantExprIdentity, NaNIsUnorderedAgainstANumberOnly) {
  E const nan = uniform(ScalarConstant(kNaN));
  E const one = uniform(ScalarConstant(1.0));
  EXPECT_EQ(compare(nan, one), 3);
  EXPECT_EQ(compare(one, nan), 3);
  EXPECT_FALSE(nan == one);
  EXPECT_EQ(compare(nan, uniform(ScalarConstant(kNaN))), 0);
  EXPECT_TRUE(nan == uniform(ScalarConstant(kNaN)));
  EXPECT_TRUE(equal_ignore_annotation(nan, uniform(ScalarConstant(kNaN))));
  EXPECT_FALSE(nan < one || nan > one);
  // Passed up through every kind of enclosing node.
  struct Wrap {
    char const* what;
    E a, b;
  };
  // The trees of each pair are identical except for one place that holds NaN in a and 1.0 in b.
  // Fields before that place are equal, so the comparison reaches it and its 3 must come out at
  // the root unchanged.
  std::vector<Wrap> const cases = {
      {"op", E::Op(lang::core::op::ADD, {nan, val(1)}), E::Op(lang::core::op::ADD, {one, val(1)})},
      {"reshape", E::Reshape(ArraySize{4, 1}, nan), E::Reshape(ArraySize{4, 1}, one)},
      {"array index", E::ArrayIndex(val(1), {nan}), E::ArrayIndex(val(1), {one})},
      {"replace", Replace(val(1), nan, val(2)), Replace(val(1), one, val(2))},
      {"colon length step", ColonLength(val(1), nan, val(2)), ColonLength(val(1), one, val(2))},
      {"size of a type", FromSize(SizeOf(TypeCtor(DataTypeExpr(), SizeExpr(nan), UnitExpr()))),
       FromSize(SizeOf(TypeCtor(DataTypeExpr(), SizeExpr(one), UnitExpr())))},
      {"unit power exponent", Unitless(UnitPower(unit_of(1), nan)),
       Unitless(UnitPower(unit_of(1), one))},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), 3) << c.what;
    EXPECT_FALSE(c.a == c.b) << c.what;
  }
  // Only an earlier unequal field hides the NaN.
  EXPECT_EQ(compare(E(E::Op(lang::core::op::ADD, {val(1), nan})),
                    E(E::Op(lang::core::op::ADD, {val(2), one}))),
            1);
}

// The sizes are equal, so the scalar decides. Type comes before value: true sorts below 5 because
// of its type index, not because 1 < 5.
TEST(ConstantExprIdentity, ScalarOrdering) {
  struct Case {
    ScalarConstant a, b;
    std::uint8_t want;
  };
  std::vector<Case> const cases = {
      {ScalarConstant(true), ScalarConstant(5), 1},  // the type index first
      {ScalarConstant(-1), ScalarConstant(1), 1},
      {ScalarConstant(7ul), ScalarConstant(3ul), 2},
      {ScalarConstant(-0.0), ScalarConstant(0.0), 0},
      {ScalarConstant(-kInf), ScalarConstant(2.0), 1},
      {ScalarConstant(false), ScalarConstant(true), 1},
  };
  for (auto const& c : cases) EXPECT_EQ(compare(uniform(c.a), uniform(c.b)), c.want);
}

// With equal start operands the step decides, and an absent one sorts below a present one.
TEST(ConstantExprIdentity, StepAbsentOrdersFirstAndFingerprintsDifferByItsBytes) {
  E const without = ColonLength(val(1), std::nullopt, val(2));
  E const with = ColonLength(val(1), val(3), val(2));
  EXPECT_EQ(compare(without, with), 1);
  EXPECT_EQ(compare(with, without), 2);
  EXPECT_FALSE(without == with);
  std::string const a = fingerprint(without), b = fingerprint(with);
  std::string const step = fingerprint(val(3));
  // The step's 17 bytes go in at offset 25, after the 8-byte index and the 17-byte start operand,
  // which makes 59 bytes in all. The bytes around them must be unchanged.
  EXPECT_EQ(b, a.substr(0, 8 + 17) + step + a.substr(8 + 17));
}

TEST(ConstantExprIdentity, CopiesOfARecordAreEqualAtOnce) {
  Replace const r(val(1), val(2), val(3));
  E const a = r, b = r;
  EXPECT_EQ(compare(a, b), 0);
  EXPECT_TRUE(a == b);
  // This operand is built separately and shares no record with a, so equality has to be found by
  // comparing the fields.
  EXPECT_TRUE(a == E(Replace(val(1), val(2), val(3))));
  // Equality of shared records does not consult the record caches.
  EXPECT_TRUE(E(Replace(val(1), val(2), val(3))) == a);
}

TEST(ConstantExprIdentity, HashIsCachedAndStrippingClearsTheCache) {
  E e = E::Conditional({val(1), val(2), val(3)});
  // A slot value of 0 means that no hash has been stored yet, so nothing may hash e before the
  // next check. Holding a reference lets the later check see the slot being filled.
  auto const& slot = get<E::Conditional>(e).hash();
  EXPECT_EQ(slot.get(), 0u);
  std::uint64_t const h = hash_value(e);
  EXPECT_NE(slot.get(), 0u);
  EXPECT_EQ(hash_value(e), h);
  strip_annotation_inplace(e);
  // The slot is looked up again instead of reusing the reference, since stripping can move a node
  // to a new record.
  EXPECT_EQ(get<E::Conditional>(e).hash().get(), 0u);
  EXPECT_EQ(hash_value(e), h);
}

// The property check over one node of every alternative.
TEST(ConstantExprIdentity, PropertiesOverEveryAlternative) {
  auto const v = all();
  // Building the samples twice keeps a match on the diagonal from coming merely from a shared
  // record.
  auto const w = all();  // equal trees, separately built
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (std::size_t j = 0; j < v.size(); ++j) {
      bool const eq = v[i] == w[j];
      EXPECT_EQ(eq, i == j) << i << ' ' << j;
      EXPECT_EQ(compare(v[i], w[j]) == 0, eq) << i << ' ' << j;
      EXPECT_EQ(equal_ignore_annotation(v[i], w[j]), eq) << i << ' ' << j;
      if (i != j) {
        // Nodes of different alternatives order by their index, so the sample at the lower
        // position must compare as less.
        EXPECT_EQ(compare(v[i], w[j]), i < j ? 1 : 2);
        // Distinct hashes are expected of these particular samples; unequal trees in general may
        // collide.
        EXPECT_NE(hash_value(v[i]), hash_value(w[j]));
        EXPECT_NE(fingerprint(v[i]), fingerprint(w[j]));
      }
    }
    EXPECT_EQ(hash_value(v[i]), hash_value(w[i])) << i;
    EXPECT_EQ(fingerprint(v[i]), fingerprint(w[i])) << i;
    // Position i in all() must hold the alternative with index i. A sample for a new alternative
    // therefore belongs at its index, or this check and the ordering check fail.
    EXPECT_EQ(fingerprint(v[i]).substr(0, 8), std::string(7, '\0') + char(i)) << i;
  }
}

TEST(ConstantExprIdentity, StripKeepsIdentityAndNeverChangesACopy) {
  // Each node is taken by value because stripping modifies it.
  for (auto node : all()) {
    std::uint64_t const h = hash_value(node);
    std::string const fp = fingerprint(node);
    // The copy is made after hashing and before stripping, so the node is not the sole holder of
    // its contents when it is stripped.
    E const copy = node;
    std::string const text_before = text(copy);
    strip_annotation_inplace(node);
    EXPECT_TRUE(node == copy) << text_before;
    EXPECT_EQ(compare(node, copy), 0) << text_before;
    EXPECT_TRUE(equal_ignore_annotation(node, copy)) << text_before;
    EXPECT_EQ(hash_value(node), h) << text_before;
    EXPECT_EQ(fingerprint(node), fp) << text_before;
    EXPECT_EQ(fingerprint(copy), fp) << text_before;
    // Equality, hash and fingerprint come out the same with or without stripping, so they could
    // not reveal a change that leaked into the copy. Its text is compared for that reason.
    EXPECT_EQ(text(copy), text_before);
  }
  // The copy keeps the old storage; the stripped node gets its own.
  Replace const r(val(1), val(2), val(3));
  E a = r;
  E const b = a;
  strip_annotation_inplace(a);
  // r, a and b share one record until the strip; afterwards b must still point at r's record while
  // a has moved to its own.
  EXPECT_EQ(get<Replace>(b).identity(), r.identity());
  EXPECT_NE(get<Replace>(a).identity(), r.identity());
  E c = E::Accum(lang::core::accum::SUM, 1, val(1));
  E const d = c;
  strip_annotation_inplace(c);
  // For this alternative the separation is checked through the operand's address, which must
  // differ once c is stripped.
  EXPECT_NE(get<E::Accum>(c).operand_ptr(), get<E::Accum>(d).operand_ptr());
  // A record held once is stripped in place.
  E solo = Replace(val(1), val(2), val(3));
  void const* before = get<Replace>(solo).identity();
  strip_annotation_inplace(solo);
  // An unchanged address shows that a sole holder is not copied. Another copy of solo made before
  // the strip would break this expectation.
  EXPECT_EQ(get<Replace>(solo).identity(), before);
}

// A default-constructed sink is an empty callable, and writing to it must raise an error instead
// of silently dropping the bytes.
TEST(ConstantExprIdentity, SinkWithoutTargetThrows) {
  Sink none;
  EXPECT_THROW(incorporate_data(none, val(1)), std::bad_function_call);
}

TEST(ConstantExprIdentity, NodeWithoutAlternative) {
  E broken;
  // Valid indices run from 0 to kAlternatives - 1, so this is the first one that matches no
  // alternative.
  data2::core::detail::TestPeer::set_index(broken, E::kAlternatives);
  // Checks the message as well as the type. An exception other than std::logic_error passes
  // through the lambda and fails the test.
  auto expect_logic = [](auto&& f, char const* what) {
    try {
      f();
      ADD_FAILURE() << what;
    } catch (std::logic_error const& e) {
      EXPECT_STREQ(e.what(), what);
    }
  };
  // Copying reports a different message from the other operations, so the two texts are not
  // interchangeable.
  expect_logic([&] { E copy(broken); }, "bad visit");
  expect_logic([&] { (void)compare(broken, val(1)); }, "invalid visit");
  // Here the broken node is on the right of a valid one; the differing indices must lead to an
  // exception, not to a plain false.
  expect_logic([&] { (void)(val(1) == broken); }, "invalid visit");
  expect_logic([&] { (void)hash_value(broken); }, "invalid visit");
  expect_logic([&] { (void)fingerprint(broken); }, "invalid visit");
  expect_logic([&] { strip_annotation_inplace(broken); }, "invalid visit");
  expect_logic([&] { (void)operands(broken); }, "invalid visit");
  std::ostringstream os;
  expect_logic([&] { os << broken; }, "invalid visit");
  // The throw has to come before any output, so the stream stays empty.
  EXPECT_EQ(os.str(), "");
}

}  // namespace
