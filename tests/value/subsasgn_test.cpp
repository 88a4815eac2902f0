/*
 * Checks assignment through subscripts: a target, a list of subscripts and an assigned value go
 * into subsasgn, and the value it returns is compared with the expected extents, elements, element
 * type or unit. Small cases sit in tables with results written out by hand, while long lists and
 * selections by dimension are compared with a second route to the same answer, either index
 * elements or a plain loop over a copy. Error tables fix which error is reported when several
 * apply. In many tests, snapshots taken before the call show that neither the target nor the
 * assigned value was changed.
 */
#include "indexing_helpers.hpp"

#include <data2/core/convert.hpp>
#include <data2/core/indexing.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

using namespace d2test;
using data2::core::subsasgn;

// One row of the table for double targets. The expected elements are in column-major order, so
// growth of a leading dimension moves old elements to new places in this list.
struct Case {
  char const* name;
  Value target;
  RefArgs subs;
  Value assigned;
  std::vector<unsigned long> extents;
  std::vector<double> elements;
};

Value scalar(double x) { return dbl({1, 1}, {x}); }

// With one subscript only vectors and scalars grow, and they keep their direction; a scalar
// becomes a row. With several subscripts each dimension grows to its largest position. For
// example, 2x2 holding 1, 2, 3, 4 and written at (3, 3) becomes 3x3: the old columns are padded to
// 1, 2, 0 and 3, 4, 0, and the 9 lands in the last place. A selection without elements leaves the
// target as it was, even when a scalar is assigned.
TEST(Subsasgn, WritesAndGrows) {
  Case const cases[] = {
      // Linear growth of vectors; new elements hold a new array's zeros.
      {"row grows", val(iota({1, 3})), {at(5)}, scalar(9), {1, 5}, {1, 2, 3, 0, 9}},
      {"column grows", val(iota({3, 1})), {at(5)}, scalar(9), {5, 1}, {1, 2, 3, 0, 9}},
      {"scalar grows into a row", val(iota({1, 1})), {at(3)}, scalar(9), {1, 3}, {1, 0, 9}},
      {"0x1 grows into a column", val(iota({0, 1})), {at(2)}, scalar(9), {2, 1}, {0, 9}},
      {"1x0 grows into a row", val(iota({1, 0})), {at(2)}, scalar(9), {1, 2}, {0, 9}},
      {"3-D linear, in range", val(iota({2, 1, 2})), {at(4)}, scalar(0), {2, 1, 2}, {1, 2, 3, 0}},
      // Colon and lists.
      {"colon, all elements",
       val(iota({2, 2})),
       {colon()},
       dbl({1, 4}, {5, 6, 7, 8}),
       {2, 2},
       {5, 6, 7, 8}},
      {"colon, one element", val(iota({2, 2})), {colon()}, scalar(7), {2, 2}, {7, 7, 7, 7}},
      {"colon of an empty target", val(iota({0, 0})), {colon()}, dbl({0, 0}, {}), {0, 0}, {}},
      {"list, shapes do not matter",
       val(iota({2, 2})),
       {row({1, 2})},
       dbl({2, 1}, {5, 6}),
       {2, 2},
       {5, 6, 3, 4}},
      {"list, one element", val(iota({2, 2})), {row({4, 1})}, scalar(0), {2, 2}, {0, 2, 3, 0}},
      {"last write wins", val(iota({1, 3})), {row({2, 2})}, dbl({1, 2}, {5, 6}), {1, 3}, {1, 6, 3}},
      {"mask",
       val(iota({1, 3})),
       {mask({1, 3}, {true, false, true})},
       dbl({1, 2}, {7, 8}),
       {1, 3},
       {7, 2, 8}},
      {"column mask on a matrix",
       val(iota({2, 2})),
       {mask({4, 1}, {false, true, true, false})},
       scalar(0),
       {2, 2},
       {1, 0, 0, 4}},
      // An empty list reaches no element, so nothing grows.
      {"empty list on 0x1", val(iota({0, 1})), {idx({0, 0}, {})}, dbl({0, 0}, {}), {0, 1}, {}},
      {"empty list, scalar", val(iota({1, 3})), {idx({1, 0}, {})}, scalar(5), {1, 3}, {1, 2, 3}},
      {"empty list on 0x0", val(iota({0, 0})), {idx({0, 0}, {})}, scalar(5), {0, 0}, {}},
      // By dimension.
      {"matrix grows",
       val(iota({2, 2})),
       {at(3), at(3)},
       scalar(9),
       {3, 3},
       {1, 2, 0, 3, 4, 0, 0, 0, 9}},
      {"first column",
       val(iota({3, 3})),
       {row({1, 2, 3}), at(1)},
       dbl({3, 1}, {7, 8, 9}),
       {3, 3},
       {7, 8, 9, 4, 5, 6, 7, 8, 9}},
      {"first column, scalar",
       val(iota({3, 3})),
       {row({1, 2, 3}), at(1)},
       scalar(0),
       {3, 3},
       {0, 0, 0, 4, 5, 6, 7, 8, 9}},
      {"new column through a colon",
       val(iota({2, 2})),
       {colon(), at(3)},
       dbl({2, 1}, {5, 6}),
       {2, 3},
       {1, 2, 3, 4, 5, 6}},
      {"row through a colon",
       val(iota({2, 3})),
       {at(2), colon()},
       dbl({1, 3}, {7, 8, 9}),
       {2, 3},
       {1, 7, 3, 8, 5, 9}},
      {"repeated rows",
       val(iota({2, 2})),
       {row({1, 1}), at(1)},
       dbl({2, 1}, {5, 6}),
       {2, 2},
       {6, 2, 3, 4}},
      {"new page",
       val(iota({2, 2})),
       {at(1), at(1), at(2)},
       scalar(9),
       {2, 2, 2},
       {1, 2, 3, 4, 9, 0, 0, 0}},
      {"empty target grows",
       val(iota({0, 0})),
       {at(2), at(3)},
       scalar(1),
       {2, 3},
       {0, 0, 0, 0, 0, 1}},
      {"empty selection, empty value",
       val(iota({2, 2})),
       {idx({0, 0}, {}), colon()},
       dbl({0, 0}, {}),
       {2, 2},
       {1, 2, 3, 4}},
      {"folded last subscript in range",
       val(iota({2, 2, 2})),
       {at(1), at(4)},
       scalar(0),
       {2, 2, 2},
       {1, 2, 3, 4, 5, 6, 0, 8}},
      // A leading colon: rising lists keep the untouched stretches of the
      // target, falling or repeated ones write in subscript order all the same.
      {"columns through a colon",
       val(iota({2, 3})),
       {colon(), row({1, 3})},
       dbl({2, 2}, {7, 8, 9, 10}),
       {2, 3},
       {7, 8, 3, 4, 9, 10}},
      {"column through a colon, scalar",
       val(iota({3, 3})),
       {colon(), at(2)},
       scalar(0),
       {3, 3},
       {1, 2, 3, 0, 0, 0, 7, 8, 9}},
      {"falling columns",
       val(iota({2, 3})),
       {colon(), row({3, 1})},
       dbl({2, 2}, {7, 8, 9, 10}),
       {2, 3},
       {9, 10, 3, 4, 7, 8}},
      {"repeated columns",
       val(iota({2, 3})),
       {colon(), row({2, 2})},
       dbl({2, 2}, {7, 8, 9, 10}),
       {2, 3},
       {1, 2, 9, 10, 5, 6}},
      {"colons over everything",
       val(iota({2, 2})),
       {colon(), colon()},
       dbl({2, 2}, {5, 6, 7, 8}),
       {2, 2},
       {5, 6, 7, 8}},
      {"colon, folded last subscript",
       val(iota({2, 2, 2})),
       {colon(), at(3)},
       dbl({2, 1}, {70, 80}),
       {2, 2, 2},
       {1, 2, 3, 4, 70, 80, 7, 8}},
      {"colon, empty list",
       val(iota({2, 2})),
       {colon(), idx({0, 0}, {})},
       dbl({0, 0}, {}),
       {2, 2},
       {1, 2, 3, 4}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the call and compared after it, so a write that reached the caller's own target
    // or assigned value would show up here.
    Snapshot const t(c.target), a(c.assigned);
    Value const r = subsasgn(c.target, c.subs, c.assigned);
    EXPECT_EQ(extents(r), c.extents);
    EXPECT_EQ(elements<double>(r), c.elements);
    t.expect_same(c.target);
    a.expect_same(c.assigned);
  }
}

// Fewer subscripts than dimensions: leading dimensions grow, folded ones never.
TEST(Subsasgn, GrowsLeadingDimensionOf3D) {
  // Two subscripts on three dimensions: the last one folds dimensions 2 and 3 into a span of 3 * 4
  // = 12, while the first grows from 2 to 3. The page structure must survive, hence 3x3x4 and not
  // 3x12.
  Value const target = val(iota({2, 3, 4}));
  Value const r = subsasgn(target, {at(3), at(1)}, scalar(99));
  EXPECT_EQ(extents(r), (std::vector<unsigned long>{3, 3, 4}));
  std::vector<double> e = elements<double>(r);
  // Old element (i, j, k) sits at i + 3 * (j + 3 * k).
  for (unsigned long k = 0; k < 4; ++k)
    for (unsigned long j = 0; j < 3; ++j)
      for (unsigned long i = 0; i < 2; ++i)
        EXPECT_EQ(e[i + 3 * (j + 3 * k)], 1 + i + 2 * (j + 3 * k));
  // Position 2 is the new third row of the first column, where 99 was written. Position 5 is the
  // same row one column on, which growth created and nothing wrote, so it holds zero.
  EXPECT_EQ(e[2], 99);
  EXPECT_EQ(e[5], 0);
}

TEST(Subsasgn, KeepsTargetTypeAndUnit) {
  struct Conv {
    char const* name;
    Value target;
    Value assigned;
    Value expected;
  };
  // The target decides element type and unit, and the assigned value is converted to both. So 2 m
  // is written as 2000 into a target in mm, 2.7 is cut to 2 for an integer, 0.5 becomes true, 3
  // m/km becomes the plain number 0.003, and the integer -1 wraps to the largest index value.
  Conv const cases[] = {
      {"m into mm", dbl({1, 2}, {1, 2}, unit("mm")), dbl({1, 1}, {2}, unit("m")),
       dbl({1, 2}, {2000, 2}, unit("mm"))},
      {"double into integer", val(arr<int>({1, 2}, {1, 2})), scalar(2.7),
       val(arr<int>({1, 2}, {2, 2}))},
      {"double into logical", val(arr<bool>({1, 2}, {false, false})), scalar(0.5),
       val(arr<bool>({1, 2}, {true, false}))},
      {"logical into double", dbl({1, 2}, {5, 5}), val(arr<bool>({1, 1}, {true})),
       dbl({1, 2}, {1, 5})},
      {"dimensionless scale into a plain number", dbl({1, 2}, {5, 5}),
       dbl({1, 1}, {3}, unit("m/km")), dbl({1, 2}, {0.003, 5})},
      {"integer into index", val(arr<unsigned long>({1, 2}, {1, 1})), val(arr<int>({1, 1}, {-1})),
       val(arr<unsigned long>({1, 2}, {std::numeric_limits<unsigned long>::max(), 1}))},
  };
  for (Conv const& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first of two elements is written, so the second one shows that the rest of the
    // target is not converted or rescaled along the way.
    Value const r = subsasgn(c.target, {at(1)}, c.assigned);
    EXPECT_TRUE(r == c.expected) << r;
  }
}

TEST(Subsasgn, AffineConversionOfTheAssignedValue) {
  // The two scales differ by an offset as well as a factor: 212 degF is (212 - 32) * 5 / 9 = 100
  // degC. Applying the factor alone would give about 117.8.
  Value const target = dbl({1, 2}, {0, 0}, unit("degC"));
  Value const hot = dbl({1, 1}, {212}, unit("degF"));
  Value const r = subsasgn(target, {at(2)}, hot);
  Value const expected =
      data2::core::convert(hot, unit("degC"), data2::core::linear_affine::AFFINE);
  // Exact equality ties the assignment to what convert computes for the same value. The next check
  // ties both to the known 100, with a tolerance because the conversion may round.
  EXPECT_EQ(elements<double>(r)[1], elements<double>(expected)[0]);
  EXPECT_NEAR(elements<double>(r)[1], 100, 1e-12);
  EXPECT_TRUE(r.unit() == unit("degC"));
}

// Element conversion of the assigned value, one element at a time.
TEST(Subsasgn, ElementConversionTable) {
  using L = std::numeric_limits<int>;
  using U = std::numeric_limits<unsigned long>;
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::nan("");
  auto i = [](int x) { return val(arr<int>({1, 1}, {x})); };
  // The cases built with this need an unsigned long of 64 bits: they shift by up to 53 places and
  // expect the limit to lie at 2^64.
  auto u = [](unsigned long x) { return val(arr<unsigned long>({1, 1}, {x})); };
  auto b = [](bool x) { return val(arr<bool>({1, 1}, {x})); };
  // In each row the target starts with something other than the expected result, such as 7 where
  // NaN must give 0. An assignment that did nothing would therefore fail.
  struct Conv {
    char const* name;
    Value target;  // 1x1 of the target's element type
    Value assigned;
    Value expected;
  };
  // Doubles are cut towards zero and then held within the range, with NaN giving 0, so -3.0
  // becomes index 0. Integers instead keep their low bits: int -2 becomes the largest index less
  // one, and index 2^32 + 5 becomes int 5. The edges are chosen on both sides: 2147483647.5 still
  // truncates to the largest int, while 2^31 has to be clamped to it. 2^53 + 1 has no double of
  // its own and lands on 2^53.
  Conv const cases[] = {
      {"double to int truncates", i(0), scalar(-2.7), i(-2)},
      {"double to int saturates high", i(0), scalar(1e10), i(L::max())},
      {"double to int saturates low", i(0), scalar(-1e10), i(L::min())},
      {"double 2^31 to int", i(0), scalar(2147483648.0), i(L::max())},
      {"double just below 2^31", i(0), scalar(2147483647.5), i(L::max())},
      {"double -2^31 to int", i(0), scalar(-2147483648.0), i(L::min())},
      {"+inf to int", i(0), scalar(inf), i(L::max())},
      {"-inf to int", i(0), scalar(-inf), i(L::min())},
      {"NaN to int", i(7), scalar(nan), i(0)},
      {"double to index truncates", u(0), scalar(2.7), u(2)},
      {"negative double to index", u(5), scalar(-3), u(0)},
      {"small negative to index", u(5), scalar(-0.5), u(0)},
      {"double 2^64 to index", u(0), scalar(18446744073709551616.0), u(U::max())},
      {"large double to index", u(0), scalar(1e300), u(U::max())},
      {"largest double below 2^64", u(0), scalar(18446744073709549568.0),
       u(18446744073709549568UL)},
      {"NaN to index", u(5), scalar(nan), u(0)},
      {"NaN to logical", b(false), scalar(nan), b(true)},
      {"-0 to logical", b(true), scalar(-0.0), b(false)},
      {"int to logical", b(false), i(-3), b(true)},
      {"logical to int", i(5), b(true), i(1)},
      {"int to index wraps", u(0), i(-2), u(U::max() - 1)},
      {"index to int keeps the low bits", i(0), u((1UL << 32) + 5), i(5)},
      {"index 2^31 to int", i(0), u(1UL << 31), i(L::min())},
      {"index to logical", b(false), u(1UL << 40), b(true)},
      {"index to double rounds", scalar(0), u((1UL << 53) + 1), scalar(9007199254740992.0)},
      {"int to double", scalar(0), i(-7), scalar(-7)},
      {"logical to index", u(9), b(false), u(0)},
  };
  for (Conv const& c : cases) {
    SCOPED_TRACE(c.name);
    Value const r = subsasgn(c.target, {at(1)}, c.assigned);
    EXPECT_TRUE(r == c.expected) << r << " expected " << c.expected;
  }
}

// The component and key together identify the expected message, so a case fails if the call throws
// an error of a different kind.
struct ErrorCase {
  char const* name;
  Value target;
  RefArgs subs;
  Value assigned;
  char const* component;
  char const* key;
};

// A row of n valid indices of a 2x2 target, with one element replaced.
RefArg long_list(unsigned long n, unsigned long at1, double v1) {
  std::vector<double> e(n);
  // The place at1 counts from zero. The other elements cycle through 1 to 4, all inside a 2x2
  // target, so a chosen bad v1 is the only possible cause of an index error. With at1 = 0 and v1 =
  // 1 the list stays fully valid, which the count case uses.
  for (unsigned long i = 0; i < n; ++i) e[i] = i == at1 ? v1 : double(i % 4 + 1);
  return row(e);
}

// Linear double lists of lengths around the conversion blocks write what the
// same positions as index elements write: repeats (the last write wins),
// growth of a row to the largest position, and the one-element variant.
TEST(Subsasgn, LongDoubleListsAgreeWithIndexElements) {
  // The matrix has 1200 elements and never grows here, while the two three-element vectors do, one
  // along its row and one along its column. The three element types also differ, so the values
  // written have to fit all of them.
  Value const targets[] = {val(iota({40, 30})), val(iota<int>({1, 3})),
                           val(arr<bool>({3, 1}, {true, false, true}))};
  for (Value const& target : targets) {
    // The lengths lie just around 512 and just past 1024, where a list splits into one more block,
    // plus the shortest ones and one that ends well inside a block.
    for (unsigned long n : {1UL, 2UL, 3UL, 511UL, 512UL, 513UL, 1025UL, 1300UL}) {
      SCOPED_TRACE(std::to_string(target.data().size().numElements()) + " / " + std::to_string(n));
      // Number of positions the list may reach: 1200 for the matrix, which is its own size, and
      // 700 for the vectors. Since 700 differs from 3, the vectors are the ones marked as growing.
      unsigned long const N = std::max(target.data().size().numElements(), 700UL);
      bool const grows = N != target.data().size().numElements();
      lc::Array<double> d(lc::ArraySize{1, n});
      lc::Array<unsigned long> u(lc::ArraySize{1, n});
      lc::Array<double> r(lc::ArraySize{n, 1});
      // For a growing vector the positions cycle through 0, 2, 1, so the elements 0 and 3 hit the
      // same place with the values 0 and 1, and the order of writing matters. With n = 1 the only
      // position is 3, one past the old end, so that list grows the vector as well.
      for (unsigned long i = 0; i < n; ++i) {
        // Scattered with repeats; a growing target only within its old elements.
        unsigned long const p = (i * 7919 + 3) % (grows && n > 1 ? 3 : N);
        d.x()[i] = static_cast<double>(p + 1);
        u.x()[i] = p + 1;
        r.x()[i] = static_cast<double>(i % 2);
      }
      // The largest position once in a pair, once as the odd last element.
      unsigned long const top = n % 2 ? n - 1 : n / 2;
      // For n = 512 the place is 256, the first of its pair; for n = 2 it is 1, the second; for n
      // = 513 it is 512, the last element with no partner. Both lists must receive the 700, or the
      // two results would differ in size.
      if (grows && n > 1) d.x()[top] = 700, u.x()[top] = 700;
      // Covers both ways of supplying values: one element per position, and a single element
      // repeated for all positions.
      for (Value const& assigned : {val(r), scalar(1)}) {
        Value const byDouble = subsasgn(target, {RefArg(val(d))}, assigned);
        Value const byIndex = subsasgn(target, {RefArg(val(u))}, assigned);
        EXPECT_TRUE(byDouble == byIndex);
        EXPECT_EQ(extents(byDouble), extents(byIndex));
      }
    }
  }
}

// Assignments by dimension without growth, checked against writing the
// selection over a copy of the target position by position. The targets have
// short and long first extents (stretches copied one by one and at once).
TEST(Subsasgn, ByDimensionAgreesWithWritingOverACopy) {
  struct Case {
    char const* name;
    std::vector<unsigned long> dims;
    // One-based positions per subscript; empty stands for a colon.
    std::vector<std::vector<double>> subs;
  };
  Case const cases[] = {
      {"columns", {20, 6}, {{}, {2, 3, 5}}},
      {"first and last column", {20, 6}, {{}, {1, 6}}},
      {"all columns listed", {20, 6}, {{}, {1, 2, 3, 4, 5, 6}}},
      {"falling columns", {20, 6}, {{}, {5, 2}}},
      {"repeated column", {20, 6}, {{}, {3, 3}}},
      {"rows, then a colon", {20, 6}, {{2, 3, 17}, {}}},
      {"pages", {20, 6, 3}, {{}, {2, 4}, {1, 3}}},
      {"one column of the last page", {20, 6, 3}, {{}, {6}, {3}}},
      {"a whole page", {20, 6, 3}, {{}, {}, {2}}},
      {"folded last subscript", {20, 6, 3}, {{}, {2, 7, 18}}},
      {"short columns", {3, 7}, {{}, {1, 2, 4, 7}}},
      {"single rows", {1, 9}, {{}, {2, 3, 8}}},
  };
  // Each case is worked out twice: by subsasgn, and by a plain loop that turns every combination
  // of subscripts into one linear position and writes there.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t const n = c.subs.size();
    lc::ArraySize const size(c.dims.data(), c.dims.size());
    lc::Array<double> t(size);
    for (unsigned long i = 0; i < size.numElements(); ++i) t.x()[i] = double(i + 1);
    // Zero-based positions, the stride and the span of each subscript.
    std::vector<std::vector<unsigned long>> pos(n);
    std::vector<unsigned long> stride(n, 1);
    RefArgs subs;
    for (std::size_t k = 0; k < n; ++k) {
      unsigned long span = 1;
      // Every subscript covers its own dimension, except that the last one covers all that remain.
      // For 20x6x3 with two subscripts the second spans 6 * 3 = 18 columns.
      for (std::size_t d = k; d < (k + 1 == n ? c.dims.size() : k + 1); ++d) span *= c.dims[d];
      // The distance in memory between neighbours along dimension k is the product of the extents
      // before it: 1, 20 and 120 for 20x6x3.
      if (k > 0) stride[k] = stride[k - 1] * c.dims[k - 1];
      if (c.subs[k].empty()) {
        for (unsigned long p = 0; p < span; ++p) pos[k].push_back(p);
        subs.push_back(colon());
      } else {
        for (double v : c.subs[k]) pos[k].push_back(static_cast<unsigned long>(v) - 1);
        subs.push_back(row(c.subs[k]));
      }
    }
    std::vector<unsigned long> sel;
    unsigned long count = 1;
    for (auto const& p : pos) sel.push_back(p.size()), count *= p.size();
    // The assigned array takes the shape of the selection, since a different shape would be
    // refused. Its elements are negative and the target's are positive, so a written place cannot
    // be mistaken for an untouched one.
    lc::Array<double> many(lc::ArraySize(sel.data(), sel.size()));
    for (unsigned long i = 0; i < count; ++i) many.x()[i] = -double(i + 1);

    for (bool const one : {false, true}) {
      SCOPED_TRACE(one ? "one element" : "element by element");
      std::vector<double> expected(t.begin(), t.end());
      std::vector<std::size_t> at(n, 0);  // odometer over the subscripts, first fastest
      for (unsigned long i = 0; i < count; ++i) {
        unsigned long q = 0;
        // Sums the contribution of each subscript. For "pages", row 1, column 4 and page 3 give 0
        // + 3 * 20 + 2 * 120 = 300.
        for (std::size_t k = 0; k < n; ++k) q += pos[k][at[k]] * stride[k];
        expected[q] = one ? 5.5 : many.x()[i];
        // The condition advances the counter. A counter that reaches its end goes back to zero and
        // the loop carries into the next subscript; otherwise it stops. The first subscript thus
        // runs fastest, matching the order of the assigned elements, and with a repeated column
        // the later write replaces the earlier one.
        for (std::size_t k = 0; k < n && ++at[k] == pos[k].size(); ++k) at[k] = 0;
      }
      Value const r = subsasgn(val(t), subs, one ? scalar(5.5) : val(many));
      EXPECT_EQ(extents(r), c.dims);
      EXPECT_EQ(elements<double>(r), expected);
    }
  }
}

// The largest position of a linear list sets the growth wherever it sits.
TEST(Subsasgn, GrowthFollowsTheLargestPositionAtEveryPlace) {
  Value const target = val(iota({1, 3}));
  for (unsigned long n = 1; n <= 20; ++n) {
    for (unsigned long at = 0; at < n; ++at) {
      SCOPED_TRACE(std::to_string(at) + " of " + std::to_string(n));
      std::vector<double> e(n);
      // Every other element is 1, 2 or 3, within the old row, so the single 50 alone decides the
      // new length of 50.
      for (unsigned long i = 0; i < n; ++i) e[i] = i == at ? 50 : double(i % 3 + 1);
      Value const r = subsasgn(target, {row(e)}, scalar(9));
      // Stops the test on a wrong size, because the next line reads element 49 and would run past
      // the end of a shorter result.
      ASSERT_EQ(extents(r), (std::vector<unsigned long>{1, 50}));
      EXPECT_EQ(elements<double>(r)[49], 9);
    }
  }
}

TEST(Subsasgn, Errors) {
  Value const m22 = val(iota({2, 2}));
  Value const m33 = val(iota({3, 3}));
  // Where a case has two faults, the expected key shows which check runs first. Subscripts (9, 0)
  // on 2x2 report the zero, though 9 would also need growth in that dimension; position 5 with two
  // values reports the failed growth, not the count. 2^64 does not fit an index and is refused as
  // a value, while 2^53 + 2 is an exact whole number and fails only because a matrix cannot grow
  // linearly.
  ErrorCase const cases[] = {
      {"no subscripts", m22, {}, scalar(1), kRef, "InvalidEmptyIndexing"},
      {"matrix cannot grow", m22, {at(5)}, scalar(1), kRef, "IndexedMatrixCannotBeResized"},
      {"0x0 cannot grow linearly",
       val(iota({0, 0})),
       {at(1)},
       scalar(1),
       kRef,
       "IndexedMatrixCannotBeResized"},
      {"3-D cannot grow linearly",
       val(iota({1, 1, 2})),
       {at(3)},
       scalar(1),
       kRef,
       "IndexedMatrixCannotBeResized"},
      {"folded dimensions never grow",
       val(iota({2, 3, 4})),
       {at(1), at(13)},
       scalar(1),
       kRef,
       "IndexedArrayCannotBeResized"},
      {"colon count",
       m22,
       {colon()},
       dbl({1, 3}, {1, 2, 3}),
       kRef,
       "ColonIndexAssignElementCountMismatch"},
      {"list count",
       m22,
       {row({1, 2})},
       dbl({1, 3}, {1, 2, 3}),
       kRef,
       "IndexAssignElementCountMismatch"},
      {"empty value into a list",
       m22,
       {row({1})},
       dbl({0, 0}, {}),
       kRef,
       "IndexAssignElementCountMismatch"},
      {"selection shape",
       m33,
       {row({1, 2, 3}), at(1)},
       dbl({1, 3}, {1, 2, 3}),
       kRef,
       "SubsassignDimMismatch"},
      {"empty value into a selection",
       m33,
       {at(1), at(1)},
       dbl({0, 0}, {}),
       kRef,
       "SubsassignDimMismatch"},
      {"zero index", m22, {at(0)}, scalar(1), kValue, "InvalidIndexValue"},
      {"index with a unit",
       m22,
       {RefArg(dbl({1, 1}, {1}, unit("m")))},
       scalar(1),
       kValue,
       "InvalidUnitedIndex"},
      // Order: conversion of every subscript, then growth, then counts.
      {"conversion before growth", m22, {at(9), at(0)}, scalar(1), kValue, "InvalidIndexValue"},
      {"growth before counts",
       m22,
       {at(5)},
       dbl({1, 2}, {1, 2}),
       kRef,
       "IndexedMatrixCannotBeResized"},
      {"folding before shape",
       val(iota({2, 3, 4})),
       {at(1), at(13)},
       dbl({1, 2}, {1, 2}),
       kRef,
       "IndexedArrayCannotBeResized"},
      {"2^64", m22, {at(18446744073709551616.0)}, scalar(1), kValue, "InvalidIndexValue"},
      {"whole beyond exact doubles on a matrix",
       m22,
       {at(9007199254740994.0)},
       scalar(1),
       kRef,
       "IndexedMatrixCannotBeResized"},
      {"long list, fraction in a later block",
       m22,
       {long_list(1300, 1000, 2.5)},
       scalar(1),
       kValue,
       "InvalidIndexValue"},
      {"long list, beyond in a later block",
       m22,
       {long_list(1300, 1000, 5)},
       scalar(1),
       kRef,
       "IndexedMatrixCannotBeResized"},
      {"long list, count",
       m22,
       {long_list(1300, 0, 1)},
       dbl({1, 2}, {1, 2}),
       kRef,
       "IndexAssignElementCountMismatch"},
      {"counts before units",
       m22,
       {row({1, 2})},
       dbl({1, 3}, {1, 2, 3}, unit("s")),
       kRef,
       "IndexAssignElementCountMismatch"},
  };
  for (ErrorCase const& c : cases) {
    SCOPED_TRACE(c.name);
    // Here the call throws, so the comparison afterwards shows that a refused assignment leaves
    // both operands as they were, with no partial write.
    Snapshot const t(c.target), a(c.assigned);
    expect_message([&] { subsasgn(c.target, c.subs, c.assigned); }, c.component, c.key);
    t.expect_same(c.target);
    a.expect_same(c.assigned);
  }
}

TEST(Subsasgn, UnitErrors) {
  Value const metres = dbl({1, 2}, {1, 2}, unit("m"));
  Value const seconds = dbl({1, 1}, {1}, unit("s"));
  Snapshot const t(metres), a(seconds);
  EXPECT_THROW(subsasgn(metres, {at(1)}, seconds), units2::core::IncompatibleUnits);
  t.expect_same(metres);
  a.expect_same(seconds);

  // Integer data cannot take a unit change, even into a dimensionless scale.
  Value const ratio = dbl({1, 2}, {1, 2}, unit("m/km"));
  // A plain 3 would be 3000 in m/km, so storing it needs a real change of scale, although both
  // sides are dimensionless.
  Value const count = val(arr<int>({1, 1}, {3}));
  expect_message([&] { subsasgn(ratio, {at(1)}, count); }, kTypes, "InvalidTypeForUnit",
                 {std::u16string(u"int32"), std::u16string(u"m/km")});
}

// Sizes that cannot be held fail cleanly, never through a wrapped extent.
TEST(Subsasgn, SizesBeyondMemory) {
  Value const target = val(iota({1, 1}));
  Value const one = scalar(1);
  Snapshot const t(target), a(one);
  // 1e18 * 1e18 elements exceed what 64 bits can count, which is a length error. 3e18 elements can
  // be counted, but at 8 bytes each they need 2.4e19 bytes, more than 2^64, and 1e18 elements need
  // 8e18 bytes, which can be expressed but not allocated; both are allocation failures. Leading
  // extents of 1 must not hide the overflow of the later ones.
  EXPECT_THROW(subsasgn(target, {at(1e18), at(1e18)}, one), std::length_error);
  EXPECT_THROW(subsasgn(target, {at(3e18)}, one), std::bad_alloc);
  EXPECT_THROW(subsasgn(target, {at(1), at(1), at(1e18), at(1e18)}, one), std::length_error);
  EXPECT_THROW(subsasgn(target, {at(1e18)}, one), std::bad_alloc);
  t.expect_same(target);
  a.expect_same(one);
}

}  // namespace

namespace {

// Every write variant exists once per target element type.
template <class T>
class SubsasgnTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<bool, int, unsigned long, double>;
TYPED_TEST_SUITE(SubsasgnTyped, ElementTypes);

TYPED_TEST(SubsasgnTyped, WriteVariantsKeepTheElementType) {
  using T = TypeParam;
  // Only zeros and ones are used, because all four element types hold them exactly, so one table
  // of expected results serves every type.
  Value const t = val(arr<T>({2, 2}, {T(0), T(0), T(0), T(0)}));
  Value const one = val(arr<T>({1, 1}, {T(1)}));
  Value const pair = val(arr<T>({2, 1}, {T(1), T(1)}));
  struct Case {
    char const* name;
    RefArgs subs;
    Value assigned;
    std::vector<unsigned long> extents;
    std::vector<T> elements;
  };
  Case const cases[] = {
      {"colon, one element", {colon()}, one, {2, 2}, {T(1), T(1), T(1), T(1)}},
      {"list", {row({4, 1})}, val(arr<T>({1, 2}, {T(1), T(0)})), {2, 2}, {T(0), T(0), T(0), T(1)}},
      {"by dimension", {colon(), at(2)}, pair, {2, 2}, {T(0), T(0), T(1), T(1)}},
      {"grows by dimension", {at(1), at(3)}, one, {2, 3}, {T(0), T(0), T(0), T(0), T(1), T(0)}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Value const r = subsasgn(t, c.subs, c.assigned);
    // Checks the stored type itself; the elements alone could look right after a detour through
    // double.
    EXPECT_EQ(r.data().id(), lc::type::id_of_v<T>);
    EXPECT_EQ(extents(r), c.extents);
    EXPECT_EQ(elements<T>(r), c.elements);
  }
  // A double assigned into any element type is converted element by element.
  Value const r = subsasgn(t, {at(1)}, scalar(3.0));
  // T(3.0) is true for logical data and 3 for the others, so the expected value follows the
  // element type.
  EXPECT_EQ(elements<T>(r)[0], T(3.0));
}

}  // namespace
