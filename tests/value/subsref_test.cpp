/*
 * Checks reading through subscripts: a source and a list of subscripts go into subsref, and the
 * result is compared by shape, elements, element type and unit. Hand-written tables cover the
 * shape rules and the errors, including which error wins, while long lists of doubles are compared
 * with the same positions given as index elements. The last tests look at the subscript argument
 * itself, which is either a colon or a value, and check its ordering, equality, hash, fingerprint,
 * stripping and printing.
 */
#include "fingerprint.hpp"
#include "indexing_helpers.hpp"

#include <data2/core/indexing.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace d2test;
using data2::core::subsref;

// The sources count up from 1 in column-major order, so an expected element is also the linear
// position it was read from.
struct Case {
  char const* name;
  Value source;
  RefArgs subs;
  std::vector<unsigned long> extents;
  std::vector<double> elements;
};

// With one subscript, a vector indexed by a vector keeps the source's direction, while a matrix or
// scalar source takes the index's shape. With several, each subscript gives one extent of the
// result. In the 3-D selection the positions are 2 + 2 * (j - 1) + 6 * (k - 1), so j = 1, 3 and k
// = 2, 4 read 8, 12, 20 and 24. Empty sources differ: a 1x0 index turns a 5x1 column into 0x1, but
// on a 0x1 source the result is 1x0.
TEST(Subsref, SelectsElementsAndShapes) {
  Case const cases[] = {
      {"single colon gives a column", val(iota({2, 3})), {colon()}, {6, 1}, {1, 2, 3, 4, 5, 6}},
      {"row by column index keeps the row", val(iota({1, 5})), {col({2, 4})}, {1, 2}, {2, 4}},
      {"column by row index keeps the column",
       val(iota({5, 1})),
       {row({1, 2, 3})},
       {3, 1},
       {1, 2, 3}},
      {"matrix takes the index's shape", val(iota({2, 3})), {row({1, 2})}, {1, 2}, {1, 2}},
      {"scalar takes the index's shape", val(iota({1, 1})), {row({1, 1, 1})}, {1, 3}, {1, 1, 1}},
      {"repeats and order", val(iota({1, 3})), {row({3, 3, 1})}, {1, 3}, {3, 3, 1}},
      {"matrix index on a matrix",
       val(iota({2, 3})),
       {idx({2, 2}, {6, 5, 4, 3})},
       {2, 2},
       {6, 5, 4, 3}},
      {"3-D source, linear", val(iota({2, 3, 4})), {row({24, 1})}, {1, 2}, {24, 1}},
      {"row mask",
       val(iota({1, 5})),
       {mask({1, 5}, {false, true, false, true, false})},
       {1, 2},
       {2, 4}},
      {"column mask",
       val(iota({4, 1})),
       {mask({4, 1}, {true, false, true, true})},
       {3, 1},
       {1, 3, 4}},
      {"matrix mask gives a column",
       val(iota({2, 2})),
       {mask({2, 2}, {true, false, false, true})},
       {2, 1},
       {1, 4}},
      {"mask shorter than the source",
       val(iota({1, 5})),
       {mask({1, 2}, {false, true})},
       {1, 1},
       {2}},
      {"row of a matrix", val(iota({2, 3})), {at(2), colon()}, {1, 3}, {2, 4, 6}},
      {"columns of a matrix", val(iota({2, 3})), {colon(), row({1, 3})}, {2, 2}, {1, 2, 5, 6}},
      {"all of a matrix", val(iota({2, 3})), {colon(), colon()}, {2, 3}, {1, 2, 3, 4, 5, 6}},
      {"mask on a dimension",
       val(iota({2, 3})),
       {colon(), mask({1, 3}, {false, true, true})},
       {2, 2},
       {3, 4, 5, 6}},
      {"last subscript folds", val(iota({2, 3, 4})), {at(1), at(12)}, {1, 1}, {23}},
      {"folded colon",
       val(iota({2, 3, 4})),
       {at(2), colon()},
       {1, 12},
       {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
      {"3-D element", val(iota({2, 3, 4})), {at(2), at(3), at(4)}, {1, 1}, {24}},
      {"3-D page", val(iota({2, 3, 4})), {colon(), colon(), at(2)}, {2, 3}, {7, 8, 9, 10, 11, 12}},
      {"3-D selection",
       val(iota({2, 3, 4})),
       {at(2), row({1, 3}), row({2, 4})},
       {1, 2, 2},
       {8, 12, 20, 24}},
      {"more subscripts than dimensions", val(iota({2, 3})), {at(2), at(3), at(1)}, {1, 1}, {6}},
      {"empty index gives 0x0", val(iota({2, 3})), {idx({0, 0}, {})}, {0, 0}, {}},
      {"1x0 index on a column gives 0x1", val(iota({5, 1})), {idx({1, 0}, {})}, {0, 1}, {}},
      {"empty index on a dimension", val(iota({2, 3})), {colon(), idx({0, 0}, {})}, {2, 0}, {}},
      {"colon of 0x0", val(iota({0, 0})), {colon()}, {0, 1}, {}},
      {"colon of 1x0", val(iota({1, 0})), {colon()}, {0, 1}, {}},
      {"empty index on 0x1", val(iota({0, 1})), {idx({1, 0}, {})}, {1, 0}, {}},
      {"all-false mask", val(iota({1, 3})), {mask({1, 3}, {false, false, false})}, {1, 0}, {}},
      {"colons of 0x0", val(iota({0, 0})), {colon(), colon()}, {0, 0}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot const before(c.source);
    Value const r = subsref(c.source, c.subs);
    EXPECT_EQ(extents(r), c.extents);
    EXPECT_EQ(elements<double>(r), c.elements);
    before.expect_same(c.source);
  }
}

TEST(Subsref, IndexOfEveryElementType) {
  RefArg const subs[] = {
      RefArg(val(arr<int>({1, 2}, {3, 1}))),
      RefArg(val(arr<unsigned long>({1, 2}, {3, 1}))),
      RefArg(val(arr<double>({1, 2}, {3, 1}))),
      RefArg(val(arr<bool>({1, 3}, {true, false, true}))),
  };
  // The numeric lists keep the order 3, 1. The logical one is a mask, which selects its true
  // places in rising order and so gives 1, 3.
  std::vector<double> const expected[] = {{3, 1}, {3, 1}, {3, 1}, {1, 3}};
  for (std::size_t i = 0; i < 4; ++i) {
    Value const r = subsref(val(iota({1, 3})), {subs[i]});
    EXPECT_EQ(elements<double>(r), expected[i]) << i;
  }
}

// The result keeps the source's element type and unit.
template <class T>
class SubsrefTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<bool, int, unsigned long, double>;
TYPED_TEST_SUITE(SubsrefTyped, ElementTypes);

TYPED_TEST(SubsrefTyped, KeepsElementTypeAndUnit) {
  using T = TypeParam;
  // Only the double source is given a unit; the other element types are read without one.
  auto const u = std::is_same_v<T, double> ? unit("m") : none();
  Value const source = val(arr<T>({2, 2}, {T(0), T(1), T(1), T(0)}), u);
  // The source has the columns (0, 1) and (1, 0), so reading the second gives 1, 0, an order that
  // differs from the first column's.
  Value const r = subsref(source, {colon(), at(2)});
  EXPECT_EQ(r.data().id(), lc::type::id_of_v<T>);
  EXPECT_EQ(elements<T>(r), (std::vector<T>{T(1), T(0)}));
  EXPECT_TRUE(r.unit() == u);
  Value const all = subsref(source, {colon()});
  EXPECT_EQ(extents(all), (std::vector<unsigned long>{4, 1}));
  EXPECT_EQ(elements<T>(all), (std::vector<T>{T(0), T(1), T(1), T(0)}));
}

struct ErrorCase {
  char const* name;
  Value source;
  RefArgs subs;
  char const* component;
  char const* key;
};

// A row of n valid indices of a 2x3 source, with up to two elements replaced.
RefArg long_list(unsigned long n, unsigned long at1, double v1, unsigned long at2 = ~0UL,
                 double v2 = 0) {
  // Places count from zero. The default for at2 is the largest unsigned long, which no i below n
  // reaches, so a call with three arguments replaces one element only.
  std::vector<double> e(n);
  for (unsigned long i = 0; i < n; ++i) e[i] = i == at1 ? v1 : i == at2 ? v2 : double(i % 6 + 1);
  return row(e);
}

// Linear double lists of lengths around the conversion blocks gather what the
// same positions as index elements gather, for every source element type.
TEST(Subsref, LongDoubleListsAgreeWithIndexElements) {
  // The element types and shapes vary, and the logical source has just 4 elements, so long lists
  // visit each of them many times.
  Value const sources[] = {val(iota({40, 30})), val(iota<int>({1, 1200})),
                           val(arr<bool>({2, 2}, {true, false, false, true})),
                           val(iota<unsigned long>({1200, 1}))};
  for (Value const& source : sources) {
    unsigned long const N = source.data().size().numElements();
    // Lengths on both sides of 512 and just past 1024 catch elements lost or doubled where one
    // block ends and the next begins.
    for (unsigned long n : {1UL, 2UL, 3UL, 511UL, 512UL, 513UL, 1025UL, 1300UL}) {
      SCOPED_TRACE(std::to_string(N) + " / " + std::to_string(n));
      lc::Array<double> d(lc::ArraySize{1, n});
      lc::Array<unsigned long> u(lc::ArraySize{1, n});
      for (unsigned long i = 0; i < n; ++i) {
        // The remainder keeps every position inside the source, so no list fails its bounds check.
        unsigned long const p = (i * 7919 + 3) % N;  // scattered, with repeats
        d.x()[i] = static_cast<double>(p + 1);
        u.x()[i] = p + 1;
      }
      Value const byDouble = subsref(source, {RefArg(val(d))});
      Value const byIndex = subsref(source, {RefArg(val(u))});
      EXPECT_TRUE(byDouble == byIndex);
      // Shape is checked as well as content, since the sources include a matrix, a row and a
      // column, which shape their results by different rules.
      EXPECT_EQ(extents(byDouble), extents(byIndex));
    }
  }
}

// Columns long enough to be copied as whole stretches, beside single elements.
TEST(Subsref, LongColumnsByDimension) {
  Value const source = val(iota({100, 3}));
  // Columns are asked for in falling order, so the result starts with 201 to 300 and continues
  // with 1 to 100.
  Value const cols = subsref(source, {colon(), row({3, 1})});
  // Picks two separate elements from each column, so the result runs 100, 1, 200, 101, 300, 201.
  Value const rows = subsref(source, {row({100, 1}), colon()});
  std::vector<double> expectCols, expectRows;
  for (double c : {2.0, 0.0})
    for (double r = 0; r < 100; ++r) expectCols.push_back(c * 100 + r + 1);
  for (double c = 0; c < 3; ++c)
    for (double r : {99.0, 0.0}) expectRows.push_back(c * 100 + r + 1);
  EXPECT_EQ(extents(cols), (std::vector<unsigned long>{100, 2}));
  EXPECT_EQ(elements<double>(cols), expectCols);
  EXPECT_EQ(extents(rows), (std::vector<unsigned long>{2, 3}));
  EXPECT_EQ(elements<double>(rows), expectRows);
}

TEST(Subsref, Errors) {
  Value const m23 = val(iota({2, 3}));
  // Subscripts are converted and bounds-checked one after the other: (3, 0) on 2x3 reports the 3
  // as out of range before the 0 is looked at. This differs from assignment, which converts every
  // subscript first. Within a single list, however, an element that is no valid index wins over
  // one that is out of range, even when it comes later: in {9, 2.5} the 2.5 is reported, and the
  // long list with 7 at the front and 0 at place 1200 reports the 0.
  ErrorCase const cases[] = {
      {"no subscripts", m23, {}, kRef, "InvalidEmptyIndexing"},
      {"column beyond", m23, {at(1), at(4)}, kRef, "IndexExceedsMatrixDimensions"},
      {"linear beyond", m23, {at(7)}, kRef, "IndexExceedsMatrixDimensions"},
      {"zero", m23, {at(1), at(0)}, kValue, "InvalidIndexValue"},
      {"fraction", m23, {row({1, 2.5})}, kValue, "InvalidIndexValue"},
      {"negative", m23, {RefArg(val(arr<int>({1, 1}, {-1})))}, kValue, "InvalidIndexValue"},
      {"infinity", m23, {at(std::numeric_limits<double>::infinity())}, kValue, "InvalidIndexValue"},
      {"NaN", m23, {at(std::nan(""))}, kValue, "InvalidIndexValue"},
      {"folded span", val(iota({2, 3, 4})), {at(1), at(13)}, kRef, "IndexExceedsMatrixDimensions"},
      {"mask beyond the source",
       val(iota({1, 3})),
       {mask({1, 4}, {false, false, false, true})},
       kRef,
       "IndexExceedsMatrixDimensions"},
      {"index with a unit",
       m23,
       {RefArg(dbl({1, 1}, {1}, unit("m")))},
       kValue,
       "InvalidUnitedIndex"},
      {"any index of an empty array",
       val(iota({0, 0})),
       {at(1)},
       kRef,
       "IndexExceedsMatrixDimensions"},
      // The first subscript's bound check comes before the second's conversion.
      {"first error wins", m23, {at(3), at(0)}, kRef, "IndexExceedsMatrixDimensions"},
      {"conversion before bounds", m23, {at(0), at(9)}, kValue, "InvalidIndexValue"},
      {"huge index", m23, {at(1e18)}, kRef, "IndexExceedsMatrixDimensions"},
      {"whole beyond exact doubles",
       m23,
       {at(9007199254740994.0)},
       kRef,
       "IndexExceedsMatrixDimensions"},
      {"2^64", m23, {at(18446744073709551616.0)}, kValue, "InvalidIndexValue"},
      // Within one list, any element that names no position wins over bounds.
      {"beyond, then a fraction", m23, {row({9, 2.5})}, kValue, "InvalidIndexValue"},
      {"long list, beyond in a later block",
       m23,
       {long_list(1300, 1000, 7)},
       kRef,
       "IndexExceedsMatrixDimensions"},
      {"long list, fraction in a later block",
       m23,
       {long_list(1300, 1000, 2.5)},
       kValue,
       "InvalidIndexValue"},
      {"long list, beyond first and zero later",
       m23,
       {long_list(1300, 0, 7, 1200, 0)},
       kValue,
       "InvalidIndexValue"},
  };
  for (ErrorCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot const before(c.source);
    expect_message([&] { subsref(c.source, c.subs); }, c.component, c.key);
    before.expect_same(c.source);
  }
}

TEST(RefArgProtocol, ColonAndValue) {
  // An argument built without a value is a colon.
  RefArg const c;
  RefArg const v(dbl({1, 2}, {1, 2}));
  RefArg const w(dbl({1, 2}, {1, 3}));
  RefArg const vm(dbl({1, 2}, {1, 2}, unit("m")));
  EXPECT_TRUE(c.is_colon());
  EXPECT_EQ(c.id(), 0u);
  EXPECT_EQ(v.id(), 1u);
  // The result is 0 for equal arguments, 1 when the left one sorts first and 2 when the right one
  // does. A colon sorts before a value, and {1, 2} before {1, 3}.
  EXPECT_EQ(compare(c, v), 1);
  EXPECT_EQ(compare(v, c), 2);
  EXPECT_EQ(compare(c, RefArg(RefColon())), 0);
  EXPECT_EQ(compare(v, RefArg(dbl({1, 2}, {1, 2}))), 0);
  EXPECT_EQ(compare(v, w), 1);
  EXPECT_EQ(compare(w, v), 2);
  EXPECT_NE(compare(v, vm), 0);  // equal data, the units decide
  EXPECT_TRUE(c == RefArg());
  EXPECT_FALSE(c == v);
  EXPECT_TRUE(v == RefArg(dbl({1, 2}, {1, 2})));
  EXPECT_FALSE(v == w);
  EXPECT_FALSE(v == vm);
  EXPECT_TRUE(equal_ignore_annotation(v, RefArg(dbl({1, 2}, {1, 2}))));
  EXPECT_FALSE(equal_ignore_annotation(v, vm));
  EXPECT_TRUE(equal_ignore_annotation(c, RefArg()));
}

TEST(RefArgProtocol, HashAndFingerprint) {
  using data2::core::combine;
  RefArg const c;
  Value const x = dbl({1, 2}, {1, 2});
  RefArg const v(x);
  // The second operand is the argument's id, 0 for a colon and 1 for a value, which keeps the kind
  // of argument part of the hash.
  EXPECT_EQ(hash_value(c), combine(0, 0));
  EXPECT_EQ(hash_value(v), combine(hash_value(x), 1));
  // The two arguments are built separately, so this shows that the hash follows the content and
  // not the record behind it.
  EXPECT_EQ(hash_value(v), hash_value(RefArg(dbl({1, 2}, {1, 2}))));

  auto const bytes = [](auto const& a) { return fingerprint(a); };
  // The id comes first, as eight bytes with the lowest one last; a value then adds its own bytes,
  // while a colon ends there.
  EXPECT_EQ(bytes(c), std::string(8, '\0'));
  EXPECT_EQ(bytes(v), std::string(7, '\0') + '\1' + bytes(x));
}

TEST(RefArgProtocol, StripAndPrint) {
  Value const x = dbl({1, 1}, {2});
  RefArg a(x);
  // The argument shares its record with x. Without this sharing, the checks below could not show
  // that stripping separates the two.
  ASSERT_GT(x.use_count(), 1);
  strip_annotation_inplace(a);
  // Stripping in place must give the argument a record of its own, held once, so that x keeps what
  // it had; the data still compares equal.
  EXPECT_FALSE(a.value().same_record(x));
  EXPECT_EQ(a.value().use_count(), 1);
  EXPECT_TRUE(a == RefArg(x));
  RefArg c;
  // A colon has no value to strip and must come through as a colon.
  strip_annotation_inplace(c);
  EXPECT_TRUE(c.is_colon());

  std::ostringstream os, vs;
  os << RefArg();
  vs << x;
  EXPECT_EQ(os.str(), ":");
  std::ostringstream as;
  as << RefArg(x);
  EXPECT_EQ(as.str(), vs.str());
}

}  // namespace
