/*
 * Checks the lang::core value types through their public calls: array sizes, element type names,
 * copy-on-write arrays, constants, and the indexer that turns subscripts into linear positions.
 * Many tests walk a table of cases, build each value with a small helper such as size_of or
 * make_indexer, and compare it with a result written out by hand. Orderings share one coding: 0
 * means equal, 1 that the left side comes first, 2 that it comes second. Equality, hash and order
 * are checked side by side because they must agree on which values are the same. Tests share no
 * mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <boost/range/any_range.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lang/core/array.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>
#include <lang/core/indexer.hpp>
#include <lang/core/type.hpp>

namespace lc = lang::core;

namespace {

using Dims = std::vector<unsigned long>;

// Takes the extents from a run-time vector by pointer and count, so tables can mix lengths. An
// empty vector gives count 0, which must read back as 1x1.
lc::ArraySize size_of(Dims const& d) { return lc::ArraySize(d.data(), d.size()); }

// Copies out the extents as stored, so a test can see padding and dropped ones without relying on
// ArraySize's own equality.
Dims extents(lc::ArraySize const& s) { return Dims(s.begin(), s.end()); }

template <class T>
std::string text(T const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

double const kNaN = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();
// The shifts below, up to 1ul << 63, need unsigned long to be 64 bits wide.
unsigned long const kMax = std::numeric_limits<unsigned long>::max();

// ---------------------------------------------------------------- sizes

TEST(ArraySize, PadsAndDropsTrailingOnes) {
  struct Case {
    Dims in;
    // The normalised form: at least two extents, and no trailing 1 after the second. {5} gains a
    // 1, while {2, 1, 3, 1} loses only its last one, because the inner 1 is followed by a 3.
    Dims dims;
    unsigned long elements;
    std::string text;
  };
  Case const cases[] = {
      {{}, {1, 1}, 1, "1, 1"},
      {{5}, {5, 1}, 5, "5, 1"},
      {{0}, {0, 1}, 0, "0, 1"},
      {{3, 1, 1, 1, 1}, {3, 1}, 3, "3, 1"},
      {{1, 1, 1, 1, 1}, {1, 1}, 1, "1, 1"},
      {{1, 3, 1, 1, 1}, {1, 3}, 3, "1, 3"},
      {{2, 1, 3, 1}, {2, 1, 3}, 6, "2, 1, 3"},
      {{2, 3, 4}, {2, 3, 4}, 24, "2, 3, 4"},
      {{0, 3, 1, 1, 1}, {0, 3}, 0, "0, 3"},
      {{2, 3, 1, 2, 1, 2, 1}, {2, 3, 1, 2, 1, 2}, 24, "2, 3, 1, 2, 1, 2"},
      {{kMax, 1}, {kMax, 1}, kMax, std::to_string(kMax) + ", 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    lc::ArraySize const s = size_of(c.in);
    EXPECT_EQ(extents(s), c.dims);
    EXPECT_EQ(s.size(), c.dims.size());
    EXPECT_EQ(s.numElements(), c.elements);
    EXPECT_EQ(text(s), c.text);
    // Extents at and beyond the last dimension read as 1.
    EXPECT_EQ(s(s.size()), 1u);
    EXPECT_EQ(s(s.size() + 7), 1u);
    // A copy (the long lists are shared) is the same size.
    lc::ArraySize const copy = s;
    // Equality alone could hide a copy that lost its extent list, so the extents are read back
    // from the copy as well.
    EXPECT_EQ(copy, s);
    EXPECT_EQ(extents(copy), c.dims);
  }
}

TEST(ArraySize, PaddingDoesNotChangeIdentity) {
  struct Case {
    Dims a, b;
  };
  Case const cases[] = {{{3}, {3, 1, 1, 1, 1}}, {{}, {1, 1, 1}}, {{2, 3, 4}, {2, 3, 4, 1, 1}}};
  for (auto const& c : cases) {
    lc::ArraySize const a = size_of(c.a), b = size_of(c.b);
    // Order and hash must follow equality here; otherwise 3 and 3x1x1 could end up as two keys in
    // one hash table.
    EXPECT_EQ(a, b);
    EXPECT_EQ(compare(a, b), 0);
    EXPECT_EQ(hash_value(a), hash_value(b));
  }
}

TEST(ArraySize, RejectsElementCountsBeyond64Bits) {
  // Nearly all of these multiply to exactly 2^64, one more than fits: 2^5 * 2^59 in the fifth, for
  // example. The largest product that passes is (2^32 + 1) * (2^32 - 1) = 2^64 - 1, tried after
  // the loop.
  Dims const cases[] = {
      {1ul << 32, 1ul << 32},
      {kMax, 2},
      {1ul << 63, 2, 1, 1, 1},
      {1ul << 16, 1ul << 16, 1ul << 16, 1ul << 16},
      {2, 2, 2, 2, 2, 1ul << 59},
      // The empty extent does not excuse the others: their product is what
      // a folded subscript would span.
      {0, 1ul << 40, 1ul << 40},
  };
  for (auto const& d : cases) {
    EXPECT_THROW(size_of(d), std::length_error) << text(d.size());
  }
  // Right at the limit.
  EXPECT_EQ(size_of({(1ul << 32) + 1, (1ul << 32) - 1}).numElements(), kMax);
  // With the zero left out the product is kMax, which still fits, so this size is accepted and
  // counts no elements.
  EXPECT_EQ(size_of({0, kMax, 1}).numElements(), 0u);
}

TEST(ArraySize, OrdersByDimensionCountThenExtents) {
  struct Case {
    Dims a, b;
    std::uint8_t expected;
  };
  // The first differing extent decides: 3x1 comes after 2x9 because 3 > 2, whatever follows. Fewer
  // dimensions win before any extent is looked at, so 9x9 comes before 1x1x2.
  Case const cases[] = {
      {{2, 3}, {2, 3}, 0},    {{2, 3}, {2, 4}, 1},    {{3, 1}, {2, 9}, 2},
      {{9, 9}, {1, 1, 2}, 1}, {{1, 1, 2}, {9, 9}, 2}, {{0, 5}, {1, 0}, 1},
  };
  for (auto const& c : cases) {
    lc::ArraySize const a = size_of(c.a), b = size_of(c.b);
    EXPECT_EQ(compare(a, b), c.expected);
    // Swapping the sides turns 1 into 2 and 2 into 1, which is 3 - r. Equality needs its own
    // branch, since 3 - 0 is not a valid code.
    EXPECT_EQ(compare(b, a), c.expected == 0 ? 0 : 3 - c.expected);
    EXPECT_EQ(a == b, c.expected == 0);
  }
}

TEST(ArraySize, CheckAndReshape) {
  lc::ArraySize const s{2, 3};
  // check takes a zero-based linear position. A 2x3 size has six elements, so 5 is the last one
  // accepted, and an empty size rejects even 0.
  EXPECT_NO_THROW(s.check(5));
  EXPECT_THROW(s.check(6), std::out_of_range);
  EXPECT_THROW(lc::ArraySize({0, 3}).check(0), std::out_of_range);

  // reshape yields the requested size when the element counts agree. 4x2 has 8 elements against 6
  // and is refused.
  EXPECT_EQ(s.reshape(lc::ArraySize{3, 2}), (lc::ArraySize{3, 2}));
  EXPECT_EQ(s.reshape(lc::ArraySize{6}), (lc::ArraySize{6, 1}));
  EXPECT_THROW(s.reshape(lc::ArraySize{4, 2}), std::invalid_argument);
}

TEST(ArraySize, LengthFoldsTrailingDimensionsIntoTheLastSubscript) {
  struct Case {
    Dims size;
    // k is the zero-based subscript and n the number of subscripts in use. When k is the last one
    // it spans the product of all remaining extents: for 2x3x4, k=1 gives 3 * 4 = 12 with n=2 but
    // only 3 with n=3. Subscripts past the last dimension span 1.
    unsigned long k, n, expected;
  };
  Case const cases[] = {
      {{2, 3, 4}, 0, 1, 24}, {{2, 3, 4}, 0, 2, 2}, {{2, 3, 4}, 1, 2, 12},   {{2, 3, 4}, 1, 3, 3},
      {{2, 3, 4}, 2, 3, 4},  {{2, 3, 4}, 3, 4, 1}, {{2, 3, 4}, 4, 6, 1},    {{0, 3}, 1, 2, 3},
      {{0, 3}, 0, 1, 0},     {{5, 1}, 1, 2, 1},    {{kMax, 1}, 0, 1, kMax},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(lc::length(size_of(c.size), c.k, dorn::Positive<unsigned long>(c.n)), c.expected)
        << "k=" << c.k << " n=" << c.n;
  }
  // k has to be below n; with two subscripts there is no subscript 2.
  EXPECT_THROW(lc::length(lc::ArraySize{2, 3}, 2, dorn::Positive<unsigned long>(2)),
               std::out_of_range);
}

// ---------------------------------------------------------------- element types

TEST(ElementType, NamesReadBackAndUnknownWordsGiveNone) {
  struct Case {
    lc::type::Id id;
    std::string name;
    // The user name is for display only and does not read back: "int32" is among the unknown words
    // below.
    std::string user;
  };
  Case const cases[] = {{lc::type::LOGICAL, "logical", "logical"},
                        {lc::type::INTEGER, "integer", "int32"},
                        {lc::type::INDEX, "index", "uint64"},
                        {lc::type::DOUBLE, "double", "double"}};
  for (auto const& c : cases) {
    EXPECT_EQ(text(c.id), c.name);
    std::istringstream is(c.name);
    is >> std::noskipws;
    // Starting from NONE, which is not an expected result, exposes a reader that stores nothing.
    lc::type::Id read = lc::type::NONE;
    is >> read;
    EXPECT_EQ(read, c.id);
    EXPECT_FALSE(is.fail());
    // Reaching the end shows that the reader consumed the whole word and not just a matching
    // prefix.
    EXPECT_EQ(is.peek(), std::char_traits<char>::eof());
    EXPECT_EQ(std::string(lc::to_user_name(c.id).view()), c.user);
  }
  for (std::string const word : {"int32", "Double", "single", "doubles", "x1"}) {
    std::istringstream is(word);
    // Preset to a valid type, so the NONE expected below must have been stored by the reader.
    lc::type::Id read = lc::type::DOUBLE;
    is >> read;
    EXPECT_EQ(read, lc::type::NONE) << word;
    // An unknown word is reported through the value alone; the stream stays usable. Only having no
    // word to read sets the fail state.
    EXPECT_FALSE(is.fail()) << word;
  }
  // Nothing to read: the stream fails and the code is left alone.
  std::istringstream blank(" double");
  // Without skipping, the leading space stays in front of the reader, so it finds no word even
  // though "double" follows.
  blank >> std::noskipws;
  lc::type::Id read = lc::type::INDEX;
  blank >> read;
  EXPECT_TRUE(blank.fail());
  EXPECT_EQ(read, lc::type::INDEX);

  EXPECT_THROW(lc::to_user_name(static_cast<lc::type::Id>(4)), std::out_of_range);
  EXPECT_THROW(lc::to_user_name(lc::type::NONE), std::out_of_range);
}

TEST(ElementType, ScalarTypeAndOne) {
  struct Case {
    lc::type::Id id;
    lc::ScalarConstant one;
  };
  Case const cases[] = {{lc::type::LOGICAL, lc::ScalarConstant(true)},
                        {lc::type::INTEGER, lc::ScalarConstant(1)},
                        {lc::type::INDEX, lc::ScalarConstant(1ul)},
                        {lc::type::DOUBLE, lc::ScalarConstant(1.0)}};
  for (auto const& c : cases) {
    lc::ScalarConstant const o = lc::one(c.id);
    EXPECT_EQ(o, c.one);
    // The variant's alternative index equals the type id, so the order of the alternatives and the
    // enum values have to change together.
    EXPECT_EQ(o.value().index(), static_cast<std::size_t>(c.id));
    EXPECT_EQ(lc::scalar_type(o)(), c.id);
    EXPECT_EQ(lc::scalar_type(o), lc::ScalarType(c.id));
  }
  EXPECT_THROW(lc::one(lc::type::NONE), std::out_of_range);
  EXPECT_THROW(lc::ScalarType(static_cast<lc::type::Id>(9)), std::out_of_range);
  EXPECT_THROW(lc::ArrayType(lc::type::NONE, lc::ArraySize{}), std::out_of_range);
}

// ---------------------------------------------------------------- arrays

template <class T>
class ArrayOf : public ::testing::Test {};
using ElementTypes = ::testing::Types<bool, int, unsigned long, double>;
// Each typed test runs once per element type. Their element values are just 0 and 1 because those
// are the two that bool can tell apart.
TYPED_TEST_SUITE(ArrayOf, ElementTypes);

TYPED_TEST(ArrayOf, NewArraysAreZeroFilled) {
  lc::Array<TypeParam> const a(lc::ArraySize{3, 1, 2});
  EXPECT_EQ(a.size(), (lc::ArraySize{3, 1, 2}));
  ASSERT_EQ(a.end() - a.begin(), 6);
  for (TypeParam const& e : a) EXPECT_EQ(e, TypeParam(0));

  lc::Array<TypeParam> const empty(lc::ArraySize{0, 4});
  EXPECT_EQ(empty.begin(), empty.end());
  // An array built without arguments is 0x0, unlike an empty extent list, which gives the
  // one-element size 1x1.
  EXPECT_EQ(lc::Array<TypeParam>().size(), (lc::ArraySize{0, 0}));
}

TYPED_TEST(ArrayOf, CopiesShareAndWritesDetach) {
  lc::Array<TypeParam> a(lc::ArraySize{2, 2});
  // Address of the storage while a is its sole holder. Getting the same address after the write
  // shows that no copy was made.
  TypeParam* own = a.x();
  a.x()[1] = TypeParam(1);
  EXPECT_EQ(a.x(), own) << "a sole holder writes in place";

  lc::Array<TypeParam> const shared = a;
  // std::as_const picks the const begin(). The non-const one may detach a from the shared storage,
  // which would spoil the comparison.
  EXPECT_EQ(shared.begin(), std::as_const(a).begin()) << "copies share storage";

  lc::Array<TypeParam> b = a;
  // b is now the third holder. Its first non-const access gives it storage of its own, and the
  // write through begin() on the next line lands in that same storage.
  b.x()[0] = TypeParam(1);
  b.begin()[3] = TypeParam(1);
  EXPECT_NE(std::as_const(b).begin(), shared.begin());
  // Neither the original nor the other copy changed.
  for (auto const* arr : {&std::as_const(a), &shared}) {
    EXPECT_EQ(arr->x()[0], TypeParam(0));
    EXPECT_EQ(arr->x()[1], TypeParam(1));
    EXPECT_EQ(arr->x()[3], TypeParam(0));
  }
  EXPECT_EQ(std::as_const(b).x()[0], TypeParam(1));
  EXPECT_EQ(std::as_const(b).x()[1], TypeParam(1));
  EXPECT_FALSE(b.equal_(a));
  EXPECT_TRUE(shared.equal_(a));

  // a still shares with `shared`: writing a detaches a as well.
  a.end()[-1] = TypeParam(1);
  // In a 2x2 array end()[-1] is element 3. It still reads 0 here only if the non-const end()
  // detaches just as x() and begin() do.
  EXPECT_EQ(shared.x()[3], TypeParam(0));
}

TYPED_TEST(ArrayOf, ElementListMustMatchTheSize) {
  lc::Array<TypeParam> const a(lc::ArraySize{1, 2}, {TypeParam(0), TypeParam(1)});
  EXPECT_EQ(a.x()[1], TypeParam(1));
  // A 2x2 array needs four elements; a short list is refused, not repeated or padded with zeros.
  EXPECT_THROW(lc::Array<TypeParam>(lc::ArraySize{2, 2}, {TypeParam(1)}), std::invalid_argument);
}

TYPED_TEST(ArrayOf, SizesOrderBeforeElements) {
  // The elements are chosen to pull the other way: wide holds ones and tall zeros, yet wide comes
  // first because its first extent is 1 against 2.
  lc::Array<TypeParam> const wide(lc::ArraySize{1, 2}, {TypeParam(1), TypeParam(1)});
  lc::Array<TypeParam> const tall(lc::ArraySize{2, 1});
  EXPECT_EQ(wide.compare_(tall), 1);
  EXPECT_EQ(tall.compare_(wide), 2);
  EXPECT_FALSE(wide.equal_(tall));

  // The first elements tie at 1, so the second pair, 0 against 1, puts low first.
  lc::Array<TypeParam> const low(lc::ArraySize{1, 2}, {TypeParam(1), TypeParam(0)});
  EXPECT_EQ(low.compare_(wide), 1);
  EXPECT_EQ(wide.compare_(low), 2);
  EXPECT_EQ(wide.compare_(wide), 0);
}

TEST(ArrayDouble, EqualityHashAndOrderAgreeOnNaNAndSignedZero) {
  // Negated and built with another payload, so that its bits differ from those of kNaN although
  // the two must count as equal.
  double const otherNaN = -std::nan("7");
  struct Case {
    std::vector<double> a, b;
    std::uint8_t order;  // of a against b
  };
  // Unlike the built-in operators, this is a total order: all NaNs are equal to each other and
  // come after every number, even infinity, and -0.0 equals 0.0. So {-1, NaN} comes after {-1, 5}.
  Case const cases[] = {
      {{kNaN, 1}, {kNaN, 1}, 0},     {{kNaN, 1}, {otherNaN, 1}, 0}, {{-0.0, 2}, {0.0, 2}, 0},
      {{0.0, -0.0}, {-0.0, 0.0}, 0}, {{1, 2}, {1, 3}, 1},           {{kInf, 0}, {kNaN, 0}, 1},
      {{kNaN, 0}, {-kInf, 0}, 2},    {{-1, kNaN}, {-1, 5}, 2},
  };
  for (auto const& c : cases) {
    lc::Array<double> a(lc::ArraySize{1, 2}), b(lc::ArraySize{1, 2});
    std::copy(c.a.begin(), c.a.end(), a.x());
    std::copy(c.b.begin(), c.b.end(), b.x());
    SCOPED_TRACE(text(c.a[0]) + " " + text(c.a[1]) + " vs " + text(c.b[0]) + " " + text(c.b[1]));
    EXPECT_EQ(a.compare_(b), c.order);
    EXPECT_EQ(b.compare_(a), c.order == 0 ? 0 : 3 - c.order);
    EXPECT_EQ(a.equal_(b), c.order == 0);
    EXPECT_EQ(b.equal_(a), c.order == 0);
    if (c.order == 0) {
      EXPECT_EQ(a.hash(), b.hash());
    } else {
      // Unequal values may collide in principle. If this fails after a change to the hash, it is
      // either such a chance collision or a part of the value that no longer enters the hash.
      EXPECT_NE(a.hash(), b.hash());
    }
  }
}

TEST(ArrayHash, DependsOnShapeAndOrder) {
  // Same elements, different shapes.
  lc::Array<int> const row(lc::ArraySize{1, 2}, {1, 2});
  // Holds the same elements in the same order as row, so only hashing the extents can tell the two
  // apart.
  lc::Array<int> const col(lc::ArraySize{2, 1}, {1, 2});
  lc::Array<int> const swapped(lc::ArraySize{1, 2}, {2, 1});
  EXPECT_NE(row.hash(), col.hash());
  EXPECT_NE(row.hash(), swapped.hash());
  EXPECT_EQ(row.hash(), lc::Array<int>(lc::ArraySize{1, 2}, {1, 2}).hash());
}

TEST(ArrayText, ShortReadableForms) {
  struct Case {
    std::string got, expected;
  };
  auto out = [](auto const& a) {
    std::ostringstream os;
    a.out(os);
    return os.str();
  };
  // Rows are gathered across the column-major storage: in the 2x3 case row 0 takes positions 0, 2
  // and 4, giving 1 2 3. Arrays that are empty, large or of more than two dimensions print only
  // their shape and user type name.
  Case const cases[] = {
      {out(lc::Array<double>(lc::ArraySize{1, 1}, {2.5})), "2.5"},
      {out(lc::Array<bool>(lc::ArraySize{1, 1}, {true})), "true"},
      {out(lc::Array<double>(lc::ArraySize{1, 1}, {kNaN})), "NaN"},
      {out(lc::Array<double>(lc::ArraySize{1, 2}, {-kInf, 0.1})), "[-Inf 0.1]"},
      // Column-major storage, printed by rows.
      {out(lc::Array<int>(lc::ArraySize{2, 3}, {1, 4, 2, 5, 3, 6})), "[1 2 3; 4 5 6]"},
      {out(lc::Array<unsigned long>(lc::ArraySize{2, 1}, {7, 8})), "[7; 8]"},
      {out(lc::Array<double>(lc::ArraySize{2, 3, 4})), "<2x3x4 double>"},
      {out(lc::Array<bool>(lc::ArraySize{0, 0})), "<0x0 logical>"},
      {out(lc::Array<int>(lc::ArraySize{20, 20})), "<20x20 int32>"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.expected);

  EXPECT_EQ(lc::Array<double>(lc::ArraySize{1, 1}, {2.5}).toUserString(), u"2.5");
  // The trailing 1 is dropped from the size before printing, which is why 2x3x1 shows as 2x3.
  EXPECT_EQ(lc::to_user_string(lc::ArrayType(lc::type::INDEX, lc::ArraySize{2, 3, 1})),
            u"2x3 uint64");
}

TEST(ArrayType, FieldsAndIdentity) {
  lc::ArrayType const t(lc::type::DOUBLE, lc::ArraySize{2, 3, 1, 1, 1});
  EXPECT_EQ(t.base(), lc::type::DOUBLE);
  EXPECT_EQ(t.size(), (lc::ArraySize{2, 3}));
  lc::ArrayType const other(lc::type::INTEGER, lc::ArraySize{9, 9});
  // INTEGER orders below DOUBLE, and that settles it although 9x9 would come after 2x3.
  EXPECT_EQ(compare(other, t), 1) << "element type first";
  EXPECT_EQ(compare(t, lc::ArrayType(lc::type::DOUBLE, lc::ArraySize{2, 3})), 0);
  EXPECT_EQ(hash_value(t), hash_value(lc::ArrayType(lc::type::DOUBLE, lc::ArraySize{2, 3})));
  EXPECT_FALSE(t == other);
}

// ---------------------------------------------------------------- constants

std::vector<lc::Constant> sample_constants() {
  lc::Constant const one_int(lc::Array<int>(lc::ArraySize{1, 3}, {1, 2, 3}));
  // Listed in increasing order, which EqualityHashAndOrderAgree depends on: scalars, then arrays,
  // then tuples, by element type within the first two. A new sample must go in at its sorted place
  // and be equal to no other.
  return {
      lc::Constant(false),
      lc::Constant(true),
      lc::Constant(-3),
      lc::Constant(4),
      lc::Constant(7ul),
      lc::Constant(-1.5),
      lc::Constant(kNaN),
      lc::Constant(lc::Array<bool>(lc::ArraySize{1, 1}, {true})),
      one_int,
      lc::Constant(lc::Array<int>(lc::ArraySize{3, 1}, {1, 2, 3})),
      lc::Constant(lc::Array<unsigned long>(lc::ArraySize{0, 1})),
      lc::Constant(lc::Array<double>(lc::ArraySize{1, 2}, {kNaN, 0.0})),
      lc::Constant(),
      lc::Constant(lc::Tuple(lc::Constants{lc::Constant(2.5)})),
      lc::Constant(lc::Tuple(lc::Constants{one_int})),
      lc::Constant(lc::Tuple(lc::Constants{one_int, lc::Constant(2.5)})),
  };
}

TEST(Constant, AlternativesAndKinds) {
  struct Case {
    lc::Constant c;
    std::size_t index;
    lc::type_kind::Id kind;
    std::string text;
  };
  // Indices 0 to 3 are the scalars, 4 to 7 the arrays of the same element types, and 8 the tuple.
  // A ScalarConstant is unwrapped into its scalar alternative. A 1x1 array prints like a scalar,
  // so the text alone cannot tell them apart; index and kind can.
  Case const cases[] = {
      {lc::Constant(true), 0, lc::type_kind::SCALAR, "true"},
      {lc::Constant(-3), 1, lc::type_kind::SCALAR, "-3"},
      {lc::Constant(7ul), 2, lc::type_kind::SCALAR, "7"},
      {lc::Constant(0.1), 3, lc::type_kind::SCALAR, "0.1"},
      {lc::Constant(lc::ScalarConstant(2.5)), 3, lc::type_kind::SCALAR, "2.5"},
      {lc::Constant(lc::Array<bool>(lc::ArraySize{1, 1})), 4, lc::type_kind::ARRAY, "false"},
      {lc::Constant(lc::Array<int>(lc::ArraySize{1, 2})), 5, lc::type_kind::ARRAY, "[0 0]"},
      {lc::Constant(lc::Array<unsigned long>(lc::ArraySize{1, 1})), 6, lc::type_kind::ARRAY, "0"},
      {lc::Constant(lc::Array<double>(lc::ArraySize{2, 1})), 7, lc::type_kind::ARRAY, "[0; 0]"},
      {lc::Constant(), 8, lc::type_kind::TUPLE, "{}"},
      {lc::Constant(lc::Tuple(lc::Constants{lc::Constant(1), lc::Constant(lc::Tuple())})), 8,
       lc::type_kind::TUPLE, "{1, {}}"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.c.value().index(), c.index) << c.text;
    EXPECT_EQ(lc::value_type(c.c).id(), c.kind) << c.text;
    EXPECT_EQ(text(c.c), c.text);
  }
  EXPECT_EQ(text(lc::ScalarConstant(-0.25)), "-0.25");
  // The sum is not the double nearest to 0.3, so it needs all 17 digits to read back exactly,
  // while 0.1 above stays short.
  EXPECT_EQ(text(lc::ScalarConstant(0.1 + 0.2)), "0.30000000000000004");
}

TEST(Constant, EqualityHashAndOrderAgree) {
  // Two separate builds share no storage, so equality has to come from the contents and cannot be
  // settled by comparing addresses.
  std::vector<lc::Constant> const a = sample_constants();
  std::vector<lc::Constant> const b = sample_constants();  // equal, separately built
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(text(a[i]));
    EXPECT_EQ(compare(a[i], b[i]), 0);
    EXPECT_TRUE(a[i] == b[i]);
    EXPECT_EQ(hash_value(a[i]), hash_value(b[i]));
    for (std::size_t j = 0; j < a.size(); ++j) {
      if (i == j) continue;
      std::uint8_t const ij = compare(a[i], a[j]);
      EXPECT_NE(ij, 0) << text(a[j]);
      EXPECT_EQ(ij, 3 - compare(a[j], a[i])) << text(a[j]);
      EXPECT_FALSE(a[i] == a[j]) << text(a[j]);
      EXPECT_NE(hash_value(a[i]), hash_value(a[j])) << text(a[j]);
      // The samples are listed in increasing order.
      EXPECT_EQ(ij, i < j ? 1 : 2) << text(a[j]);
    }
  }
  // Signed zeros are tested apart from the samples because the loop requires any two different
  // samples to be unequal.
  EXPECT_TRUE(lc::Constant(-0.0) == lc::Constant(0.0));
  EXPECT_EQ(hash_value(lc::Constant(-0.0)), hash_value(lc::Constant(0.0)));
  EXPECT_EQ(compare(lc::Constant(kNaN), lc::Constant(kInf)), 2);
}

// Gathers the bytes that incorporate_data feeds to its sink, in call order. Appending with an
// explicit length keeps zero bytes, which a C string would cut off.
std::string fingerprint(lc::Constant const& c) {
  std::string bytes;
  std::function<void(char const*, unsigned long)> sink = [&](char const* p, unsigned long n) {
    bytes.append(p, n);
  };
  incorporate_data(sink, c);
  return bytes;
}

std::string hex(std::string const& bytes) {
  static char const digits[] = "0123456789abcdef";
  std::string out;
  // The bytes are read as unsigned: a negative char such as 0xfe would otherwise shift to a
  // negative index into digits.
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out;
}

TEST(Constant, FingerprintBytes) {
  struct Case {
    lc::Constant c;
    std::string hex;
  };
  // Numbers are written big-endian. An 8-byte alternative index comes first, then the value. An
  // array adds its dimension count, the extents and the elements; a tuple adds its length and then
  // each element with its own index. -0.0 is written as 0.0 and a negative NaN as the positive
  // one, so equal constants give equal bytes.
  Case const cases[] = {
      {lc::Constant(true),
       "0000000000000000"
       "01"},
      {lc::Constant(-2),
       "0000000000000001"
       "fffffffe"},
      {lc::Constant(5ul),
       "0000000000000002"
       "0000000000000005"},
      {lc::Constant(1.0),
       "0000000000000003"
       "3ff0000000000000"},
      {lc::Constant(-0.0),
       "0000000000000003"
       "0000000000000000"},
      {lc::Constant(-kNaN),
       "0000000000000003"
       "7ff8000000000000"},
      {lc::Constant(lc::Array<int>(lc::ArraySize{1, 2}, {1, -1})),
       "0000000000000005"
       "0000000000000002"
       "0000000000000001"
       "0000000000000002"
       "00000001"
       "ffffffff"},
      {lc::Constant(),
       "0000000000000008"
       "0000000000000000"},
      {lc::Constant(lc::Tuple(lc::Constants{lc::Constant(false)})),
       "0000000000000008"
       "0000000000000001"
       "0000000000000000"
       "00"},
  };
  for (auto const& c : cases) EXPECT_EQ(hex(fingerprint(c.c)), c.hex) << text(c.c);
}

TEST(Constant, CopiesShareArrayStorageAndTuples) {
  lc::Array<int> const arr(lc::ArraySize{1, 3}, {1, 2, 3});
  lc::Constant const c(arr);
  lc::Constant const copy = c;
  EXPECT_EQ(std::get<lc::Array<int>>(copy.value()).begin(), arr.begin());

  lc::Tuple const t(lc::Constants{c});
  lc::Tuple const t2 = t;
  // Comparing addresses shows that both tuples refer to one element list, not to two equal ones.
  EXPECT_EQ(&t.elements(), &t2.elements());
  EXPECT_TRUE(lc::Tuple(lc::Constants{}).elements().empty());
}

// ---------------------------------------------------------------- indexer

// One subscript: a list of positions, or the counting range [0, n) when
// `count` is set.
struct Sub {
  // Zero-based positions; make_indexer ignores them when counting is set, and ignores n when it is
  // not.
  std::vector<unsigned long> list;
  bool counting = false;
  unsigned long n = 0;
};
Sub all(unsigned long n) { return Sub{{}, true, n}; }
Sub at(std::vector<unsigned long> p) { return Sub{std::move(p), false, 0}; }

// Subscripts are appended in dimension order, first dimension first. Errors can surface while
// appending or in the final conversion, so the rejection tests wrap the whole call.
lc::Indexer make_indexer(Dims const& size, std::vector<Sub> const& subs) {
  lc::IndexerBuilder b(size_of(size));
  for (Sub const& s : subs) {
    if (s.counting) {
      b.append_(lc::CountingRange{s.n});
    } else {
      // The span only borrows the positions. Passing the shared pointer along as owner keeps them
      // valid after this loop step ends.
      auto keep = std::make_shared<std::vector<unsigned long>>(s.list);
      b.append_(keep, std::span<unsigned long const>(*keep));
    }
  }
  // The builder converts to an Indexer here, which is also where an empty subscript list is
  // refused.
  return b;
}

std::vector<unsigned long> by_iterator(lc::Indexer const& ix) {
  std::vector<unsigned long> out;
  // Uses the iterator's basic operations directly. An empty selection must have begin equal to
  // end, or this loop would step past the data.
  for (auto it = ix.begin(); !it.equal(ix.end()); it.increment()) out.push_back(it.dereference());
  return out;
}

// The second way to walk an indexer, kept apart from by_iterator so that tests can require both to
// give the same sequence.
std::vector<unsigned long> by_for_each(lc::Indexer const& ix) {
  std::vector<unsigned long> out;
  ix.for_each([&](unsigned long p) { out.push_back(p); });
  return out;
}

static_assert(std::forward_iterator<lc::Indexer::Iterator>);

TEST(Indexer, YieldsPositionsInTheSelectionsColumnMajorOrder) {
  struct Case {
    char const* what;
    Dims size;
    std::vector<Sub> subs;
    Dims selection;
    // Left empty for a selection that does have elements, this stands for the plain run 0, 1, 2
    // and so on, filled in by the loop below.
    std::vector<unsigned long> positions;
  };
  // The labels count from 1, the lists from 0. For (2, :, [2 1]) of 2x3x2 the strides are 1, 2 and
  // 6, so the first position is 1 + 0 + 6 = 7. In the folded (2, [1 12]) of 2x3x4 the last one is
  // 1 + 2 * 11 = 23.
  Case const cases[] = {
      {"(:, :) of 2x3", {2, 3}, {all(2), all(3)}, {2, 3}, {0, 1, 2, 3, 4, 5}},
      {"(2, :) of 2x3", {2, 3}, {at({1}), all(3)}, {1, 3}, {1, 3, 5}},
      {"(:, [1 3]) of 2x3", {2, 3}, {all(2), at({0, 2})}, {2, 2}, {0, 1, 4, 5}},
      {"([2 1], [3 1]) of 2x3", {2, 3}, {at({1, 0}), at({2, 0})}, {2, 2}, {5, 4, 1, 0}},
      {"repeats", {3, 3}, {at({2, 2}), at({1, 1, 0})}, {2, 3}, {5, 5, 5, 5, 2, 2}},
      {"(1:2, :) of 3x2", {3, 2}, {all(2), all(2)}, {2, 2}, {0, 1, 3, 4}},
      {"(:, 2) of 3x2", {3, 2}, {all(3), at({1})}, {3, 1}, {3, 4, 5}},
      {"(2, 1) of 3x2", {3, 2}, {at({1}), at({0})}, {1, 1}, {1}},
      // Three dimensions.
      {"(:, :, :) of 2x2x2",
       {2, 2, 2},
       {all(2), all(2), all(2)},
       {2, 2, 2},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"(:, 2, :) of 2x3x2", {2, 3, 2}, {all(2), at({1}), all(2)}, {2, 1, 2}, {2, 3, 8, 9}},
      {"(2, :, [2 1]) of 2x3x2",
       {2, 3, 2},
       {at({1}), all(3), at({1, 0})},
       {1, 3, 2},
       {7, 9, 11, 1, 3, 5}},
      {"([1 2], 3, 2) of 2x3x2", {2, 3, 2}, {at({0, 1}), at({2}), at({1})}, {2, 1}, {10, 11}},
      // Fewer subscripts than dimensions: the last one spans the rest.
      {"(2, [1 12]) of 2x3x4", {2, 3, 4}, {at({1}), at({0, 11})}, {1, 2}, {1, 23}},
      {"(:, :) of 2x3x4, folded", {2, 3, 4}, {all(2), all(12)}, {2, 12}, {}},
      {"([3 1]) of 2x3", {2, 3}, {at({2, 0})}, {2, 1}, {2, 0}},
      {"(:) of 2x2", {2, 2}, {all(4)}, {4, 1}, {0, 1, 2, 3}},
      // More subscripts than dimensions.
      {"(:, 2, 1, 1) of 2x3", {2, 3}, {all(2), at({1}), at({0}), all(1)}, {2, 1}, {2, 3}},
      // Empty selections.
      {"(:, []) of 2x3", {2, 3}, {all(2), at({})}, {2, 0}, {}},
      {"(:, :) of 0x3", {0, 3}, {all(0), all(3)}, {0, 3}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    lc::Indexer const ix = make_indexer(c.size, c.subs);
    EXPECT_EQ(extents(ix.size()), c.selection);
    std::vector<unsigned long> expected = c.positions;
    if (expected.empty() && ix.size().numElements() != 0)
      for (unsigned long p = 0; p < ix.size().numElements(); ++p) expected.push_back(p);
    EXPECT_EQ(by_iterator(ix), expected);
    EXPECT_EQ(by_for_each(ix), expected);
  }
}

// Every combination of counting ranges, single positions and lists over a
// 3x4x2 array, against positions worked out from the strides.
TEST(Indexer, AgreesWithStridesForMixedSubscripts) {
  Dims const size{3, 4, 2};
  // Each stride is the product of the extents before it: 1, 3, then 3 * 4 = 12.
  unsigned long const strides[] = {1, 3, 12};
  std::vector<std::vector<Sub>> choices = {
      {all(3), all(2), at({2}), at({2, 0, 2}), at({})},
      {all(4), all(1), at({3}), at({1, 3})},
      {all(2), at({1}), at({1, 0, 1})},
  };
  for (Sub const& s0 : choices[0])
    for (Sub const& s1 : choices[1])
      for (Sub const& s2 : choices[2]) {
        std::vector<Sub> const subs{s0, s1, s2};
        // Counting ranges are spelled out as lists, so the expected positions need no special case
        // for them.
        std::vector<std::vector<unsigned long>> lists;
        for (Sub const& s : subs) {
          std::vector<unsigned long> l = s.list;
          if (s.counting)
            for (unsigned long p = 0; p < s.n; ++p) l.push_back(p);
          lists.push_back(l);
        }
        // The first subscript is the innermost loop because it varies fastest in column-major
        // order.
        std::vector<unsigned long> expected;
        for (unsigned long c : lists[2])
          for (unsigned long b : lists[1])
            for (unsigned long a : lists[0])
              expected.push_back(a * strides[0] + b * strides[1] + c * strides[2]);
        lc::Indexer const ix = make_indexer(size, subs);
        ASSERT_EQ(by_iterator(ix), expected);
        ASSERT_EQ(by_for_each(ix), expected);
        EXPECT_EQ(ix.size(), (lc::ArraySize{lists[0].size(), lists[1].size(), lists[2].size()}));
      }
}

TEST(Indexer, RejectsPositionsBeyondTheirSpan) {
  struct Case {
    char const* what;
    Dims size;
    std::vector<Sub> subs;
  };
  // Each case steps just outside one span. Two subscripts on 2x3x4 leave 3 * 4 = 12 positions for
  // the second, so 12 is the first one rejected; a third subscript on 2x3 spans 1 and allows only
  // 0.
  Case const cases[] = {
      {"row 3 of 2x3", {2, 3}, {at({2}), all(3)}},
      {"column 4 of 2x3", {2, 3}, {all(2), at({0, 3})}},
      {"counting past the extent", {2, 3}, {all(3), all(3)}},
      {"position 13 of a folded 12", {2, 3, 4}, {at({0}), at({12})}},
      {"linear position 6 of 2x3", {2, 3}, {at({6})}},
      {"extra subscript past 1", {2, 3}, {all(2), all(3), at({1})}},
  };
  for (auto const& c : cases) {
    EXPECT_THROW(make_indexer(c.size, c.subs), std::out_of_range) << c.what;
  }
  EXPECT_THROW(make_indexer({2, 3}, {}), std::invalid_argument);

  // The selection of four lists of 2^16 positions has 2^64 elements.
  auto zeros = std::make_shared<std::vector<unsigned long>>(1ul << 16, 0);
  lc::IndexerBuilder b(lc::ArraySize{1, 1});
  // Position 0 is valid in every dimension of a 1x1 array, so all four appends succeed and only
  // the total size is at fault. The appends stand outside EXPECT_THROW; the conversion must be
  // what throws.
  for (int i = 0; i < 4; ++i) b.append_(zeros, std::span<unsigned long const>(*zeros));
  EXPECT_THROW(static_cast<void>(static_cast<lc::Indexer>(b)), std::length_error);
}

TEST(Indexer, KeepsItsOwnersAlive) {
  // A weak pointer observes the list without keeping it alive, so expired() tells whether the
  // indexer still holds it.
  std::weak_ptr<std::vector<unsigned long>> watch;
  // Optional, so that the indexer can outlive the block below and later be destroyed at a chosen
  // point.
  std::optional<lc::Indexer> ix;
  {
    auto cols = std::make_shared<std::vector<unsigned long>>(std::vector<unsigned long>{2, 0});
    watch = cols;
    lc::IndexerBuilder b(lc::ArraySize{2, 3});
    b.append_(lc::CountingRange{2});
    b.append_(cols, std::span<unsigned long const>(*cols));
    ix.emplace(b);
  }
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(by_for_each(*ix), (std::vector<unsigned long>{4, 5, 0, 1}));
  lc::Indexer const copy = *ix;
  // From here on only the copy can be keeping the list alive, which shows that copies hold the
  // owners too.
  ix.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(by_iterator(copy), (std::vector<unsigned long>{4, 5, 0, 1}));
}

TEST(Indexer, TakesAnyForwardRangeOfPositionsWithItsOwner) {
  std::vector<unsigned long> const cols{2, 0};
  std::vector<unsigned long> const expected{4, 5, 0, 1};
  // Fixes the rows to the full range and lets the caller append the columns in one particular
  // form. Columns 2 and 0 of a 2x3 array are positions 4, 5 and 0, 1, whatever the form.
  auto run = [&](auto&& append) {
    lc::IndexerBuilder b(lc::ArraySize{2, 3});
    b.append_(lc::CountingRange{2});
    append(b);
    lc::Indexer const ix = b;
    return by_iterator(ix);
  };
  using Erased =
      boost::any_range<unsigned long, boost::forward_traversal_tag, unsigned long, std::ptrdiff_t>;
  auto owned = std::make_shared<std::vector<unsigned long>>(cols);
  EXPECT_EQ(run([&](lc::IndexerBuilder& b) {
              b.append_(std::make_pair(owned, std::span<unsigned long const>(*owned)));
            }),
            expected);
  // An owning list is kept by the builder: the caller's temporary goes away.
  EXPECT_EQ(run([&](lc::IndexerBuilder& b) { b.append_(std::make_pair(0, cols)); }), expected);
  // An array of positions is its own owner.
  lc::Array<unsigned long> const arr(lc::ArraySize{1, 2}, {2, 0});
  // The array is passed twice: the first as owner, the second as the range of positions.
  EXPECT_EQ(run([&](lc::IndexerBuilder& b) { b.append_(std::make_pair(arr, arr)); }), expected);
  // Type-erased and non-contiguous ranges are read once, when appended.
  EXPECT_EQ(run([&](lc::IndexerBuilder& b) { b.append_(std::make_pair(owned, Erased(*owned))); }),
            expected);
  // The owner is null and the list is a temporary that is gone before the walk, so the positions
  // must have been copied while appending.
  EXPECT_EQ(run([&](lc::IndexerBuilder& b) {
              b.append_(std::make_pair(nullptr, std::list<unsigned long>{2, 0}));
            }),
            expected);
}

}  // namespace
