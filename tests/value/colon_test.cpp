/*
 * Checks how a start, an optional step and a stop become a range record holding a count, a step
 * and a start, and how many elements a subscript position spans. A table of ranges goes through
 * make_colon_rec for each of the index, integer and double types, followed by the inputs it must
 * refuse and which refusal wins when several apply. The record's constructor is then called
 * directly, since it makes type and finiteness checks of its own. The last test covers end, which
 * works on array extents alone.
 */
#include <data2/core/colon.hpp>

#include <gtest/gtest.h>
#include <boost/numeric/conversion/converter_policies.hpp>
#include <dorn/numeric.hpp>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using data2::core::ColonRec;
using data2::core::make_colon_rec;
using lang::core::ArraySize;
using lang::core::ScalarConstant;
using Opt = boost::optional<ScalarConstant>;

// The C++ argument type fixes the kind of scalar, and with it the rules of the range: int for
// integers, unsigned long for indices, double for doubles. A plain literal such as 3 in place of
// X(3) would change the kind.
ScalarConstant I(int v) { return ScalarConstant(v); }
ScalarConstant X(unsigned long v) { return ScalarConstant(v); }
ScalarConstant D(double v) { return ScalarConstant(v); }

TEST(ColonRec, Ranges) {
  // The stop is only an input: the record keeps no last element, so the expected side is the
  // count, step and start.
  struct Case {
    char const* name;
    ScalarConstant start;
    Opt step;
    ScalarConstant stop;
    unsigned long count;
    ScalarConstant expStep;
    ScalarConstant expStart;
  };
  unsigned long const umax = std::numeric_limits<unsigned long>::max();
  // An empty index range loses its own numbers and becomes step 1, start 0, whereas empty integer
  // and double ranges keep theirs, even a step of 0. The full integer range has 2^32 elements,
  // which an int could not count. From 1 to the largest index the count is that index itself, the
  // highest count there is.
  Case const cases[] = {
      {"index with step", X(3), X(2), X(10), 4, X(2), X(3)},
      {"index backwards is rewritten", X(10), X(2), X(3), 0, X(1), X(0)},
      {"index zero step is rewritten", X(3), X(0), X(10), 0, X(1), X(0)},
      {"index single", X(5), boost::none, X(5), 1, X(1), X(5)},
      {"index to the top", X(1), boost::none, X(umax), umax, X(1), X(1)},
      {"index big step", X(0), X(umax), X(umax), 2, X(umax), X(0)},
      {"integer default step", I(1), boost::none, I(3), 3, I(1), I(1)},
      {"integer negative step", I(5), I(-2), I(1), 3, I(-2), I(5)},
      {"integer empty keeps start", I(5), boost::none, I(1), 0, I(1), I(5)},
      {"integer zero step", I(1), I(0), I(5), 0, I(0), I(1)},
      {"integer full range", I(std::numeric_limits<int>::min()), boost::none,
       I(std::numeric_limits<int>::max()), 1UL << 32, I(1), I(std::numeric_limits<int>::min())},
      {"double default step", D(1), boost::none, D(3.5), 3, D(1.0), D(1)},
      {"double tenths", D(0), D(0.1), D(1), 11, D(0.1), D(0)},
      {"double empty keeps start", D(2), D(1), D(1), 0, D(1), D(2)},
      {"double negative step", D(1), D(-0.25), D(0), 5, D(-0.25), D(1)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ColonRec const r = make_colon_rec(c.start, c.step, c.stop);
    EXPECT_EQ(r.count(), c.count);
    EXPECT_TRUE(r.step() == c.expStep);
    EXPECT_TRUE(r.start() == c.expStart);
  }
}

// Where an input breaks several rules, these cases fix which exception comes first: a logical
// start is reported although the step and stop types differ as well.
TEST(ColonRec, Errors) {
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::nan("");
  unsigned long const umax = std::numeric_limits<unsigned long>::max();
  EXPECT_THROW(make_colon_rec(D(nan), boost::none, D(1)), ColonRec::NonFiniteValue);
  EXPECT_THROW(make_colon_rec(D(0), boost::none, D(inf)), ColonRec::NonFiniteValue);
  EXPECT_THROW(make_colon_rec(D(0), D(-inf), D(1)), ColonRec::NonFiniteValue);
  EXPECT_THROW(make_colon_rec(D(0), boost::none, I(1)), ColonRec::InconsistentTypes);
  EXPECT_THROW(make_colon_rec(I(0), D(1), I(1)), ColonRec::InconsistentTypes);
  EXPECT_THROW(make_colon_rec(X(0), X(1), I(1)), ColonRec::InconsistentTypes);
  // The step's type is looked at before the stop's.
  EXPECT_THROW(make_colon_rec(D(0), I(1), D(inf)), ColonRec::InconsistentTypes);
  EXPECT_THROW(make_colon_rec(ScalarConstant(true), D(1), I(3)), ColonRec::LogicalValue);
  EXPECT_THROW(make_colon_rec(ScalarConstant(false), boost::none, ScalarConstant(true)),
               ColonRec::LogicalValue);
  // Counts that do not fit in 64 bits.
  EXPECT_THROW(make_colon_rec(D(0), D(1e-300), D(1)), boost::numeric::positive_overflow);
  // From 0 to the largest index there are 2^64 elements, one more than unsigned long can hold; the
  // same range from 1 still fits.
  EXPECT_THROW(make_colon_rec(X(0), boost::none, X(umax)), boost::numeric::positive_overflow);
  // The same call is required to throw further up; here it is repeated to read the exception's
  // text.
  try {
    make_colon_rec(D(0), boost::none, D(inf));
  } catch (ColonRec::NonFiniteValue const& e) {
    EXPECT_STREQ(e.what(), "NonFiniteValue");
  }
}

// The constructor takes count, step, start, unlike make_colon_rec, which takes start, step, stop.
TEST(ColonRec, ConstructorChecks) {
  double const inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(ColonRec(1, I(1), D(1)), ColonRec::InconsistentTypes);
  EXPECT_THROW(ColonRec(1, ScalarConstant(true), ScalarConstant(true)), ColonRec::LogicalValue);
  EXPECT_THROW(ColonRec(1, D(inf), D(0)), ColonRec::NonFiniteValue);
  EXPECT_THROW(ColonRec(1, D(1), D(-inf)), ColonRec::NonFiniteValue);
  EXPECT_STREQ(ColonRec::InconsistentTypes().what(), "InconsistentTypes");
  EXPECT_STREQ(ColonRec::LogicalValue().what(), "LogicalValue");
  // The count is stored as given, with no stop to check it against. Three different numbers make
  // swapped arguments show.
  ColonRec const r(7, I(2), I(-1));
  EXPECT_EQ(r.count(), 7u);
  EXPECT_TRUE(r.step() == I(2));
  EXPECT_TRUE(r.start() == I(-1));
}

TEST(ColonRec, Prints) {
  // The order printed is count, step, start. The expected text is put together from the scalars'
  // own output, so only the braces, commas and order are fixed here.
  std::ostringstream os, step, start;
  os << make_colon_rec(X(3), X(2), X(10));
  step << X(2);
  start << X(3);
  EXPECT_EQ(os.str(), "{4, " + step.str() + ", " + start.str() + "}");
}

// The position is counted from zero, and the last subscript takes in all remaining dimensions: for
// 2x3x4, the second of two spans 3 * 4 = 12 and the only one spans 24. A position past the last
// dimension spans 1.
TEST(End, SpanOfASubscript) {
  struct Case {
    ArraySize size;
    unsigned long k, n, span;
  };
  Case const cases[] = {
      {ArraySize{2, 3, 4}, 0, 1, 24}, {ArraySize{2, 3, 4}, 0, 2, 2}, {ArraySize{2, 3, 4}, 1, 2, 12},
      {ArraySize{2, 3, 4}, 2, 3, 4},  {ArraySize{2, 3}, 2, 4, 1},    {ArraySize{0, 3}, 1, 2, 3},
  };
  for (Case const& c : cases) EXPECT_EQ(data2::core::end(c.size, c.k, c.n), c.span);
  // Zero subscripts are refused whatever the position is, inside the array's dimensions or beyond
  // them.
  for (unsigned long k : {0UL, 1UL, 5UL})
    EXPECT_THROW(data2::core::end(ArraySize{2, 3}, k, 0),
                 dorn::Positive<unsigned long>::NonPositiveValueFound);
}

}  // namespace
