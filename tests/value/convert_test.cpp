/*
 * Checks the conversion of a value to another unit, and the linear or affine mode that decides
 * whether the offset counts. The mode's text and stream forms come first, then the results of
 * convert, then its errors. Expected numbers are computed from the scale and offset that the unit
 * library reports, over the same table that the command-line tests use. Snapshots taken before a
 * call show that a source still held by the caller is neither written nor moved.
 */
#include "conversion_table.hpp"
#include "indexing_helpers.hpp"

#include <data2/core/convert.hpp>

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

using namespace d2test;
using data2::core::convert;
namespace la = data2::core::linear_affine;

TEST(LinearAffine, FromText) {
  EXPECT_EQ(la::from("linear"), la::LINEAR);
  EXPECT_EQ(la::from("affine"), la::AFFINE);
  // Case matters and a longer word with the right beginning does not count. The refused word
  // travels as the message's argument.
  for (char const* bad : {"Linear", "LINEAR", "Affine", "linearly", "x"})
    expect_message([&] { la::from(bad); }, kValue, "InvalidLinearAffineSpecification",
                   {std::string(bad)});
  // These fail earlier, as text that does not read as a single word, so the exception is that of
  // the lexical cast and not a message.
  for (char const* unread : {"", "linear ", " linear", "linear affine", "\taffine"})
    EXPECT_THROW(la::from(unread), boost::bad_lexical_cast) << '"' << unread << '"';
}

TEST(LinearAffine, StreamForms) {
  std::istringstream is("  affine x");
  // Starts as the other mode, so that the check below proves the read has set it.
  la::Id id = la::LINEAR;
  is >> id;
  EXPECT_EQ(id, la::AFFINE);
  // Reading stops at the space after the word and leaves the rest, " x", to the caller.
  EXPECT_TRUE(is.good());
  std::string rest;
  std::getline(is, rest);
  EXPECT_EQ(rest, " x");

  std::istringstream other("Affine");
  other >> id;
  // An unknown word does not fail the stream; it shows only as the id -1, so a reader must test
  // the id.
  EXPECT_EQ(id, static_cast<la::Id>(-1));
  EXPECT_FALSE(other.fail());

  for (la::Id m : {la::LINEAR, la::AFFINE}) {
    std::ostringstream os;
    os << m;
    EXPECT_EQ(la::from(os.str()), m);
  }
  std::ostringstream os;
  os << la::LINEAR << ' ' << la::AFFINE << ' ' << static_cast<la::Id>(-1);
  EXPECT_EQ(os.str(), "linear affine unknown(-1)");

  EXPECT_EQ(la::to_conversion_mode(la::LINEAR), units2::core::ConversionMode::Linear);
  EXPECT_EQ(la::to_conversion_mode(la::AFFINE), units2::core::ConversionMode::Affine);
  // The id that an unknown word leaves behind is refused here instead of passing for a mode.
  EXPECT_THROW(la::to_conversion_mode(static_cast<la::Id>(-1)), std::out_of_range);
}

// With nothing to convert, the result shares the record of the source. That holds for logical
// elements too, which a real conversion refuses.
TEST(Convert, SameUnitReturnsTheValueItself) {
  Value const flags = val(arr<bool>({1, 2}, {true, false}));
  Value const r = convert(flags, none(), la::AFFINE);
  EXPECT_TRUE(r.same_record(flags));
  Value const m = dbl({1, 1}, {2}, unit("m"));
  EXPECT_TRUE(convert(m, unit("m"), la::LINEAR).same_record(m));
}

TEST(Convert, ScaleAndOffsetAsTwoRoundings) {
  std::vector<double> const& samples = d2test::conversion_samples();
  // Collects over the whole table whether a fused multiply-add would give another result for at
  // least one sample. Without such a sample, the exact comparisons could not tell one rounding
  // from two.
  bool fusedWouldDiffer = false;
  for (d2test::Conversion const& c : d2test::conversions()) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    Value const v = dbl({1, samples.size()}, samples, unit(c.from));
    Snapshot const before(v);
    units2::core::Conversion const k =
        units2::core::conversion(unit(c.from), unit(c.to), la::to_conversion_mode(c.mode));
    Value const r = convert(v, unit(c.to), c.mode);
    EXPECT_TRUE(r.unit() == unit(c.to));
    EXPECT_EQ(extents(r), extents(v));
    std::vector<double> const got = elements<double>(r);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      double const x = samples[i];
      // Exact equality on purpose: a tolerance would hide the last-bit difference that this test
      // looks for.
      EXPECT_EQ(got[i], two_roundings(x, k.a(), k.b())) << x;
      fusedWouldDiffer |= std::fma(x, k.a(), k.b()) != two_roundings(x, k.a(), k.b());
    }
    before.expect_same(v);
  }
  EXPECT_TRUE(fusedWouldDiffer);
}

TEST(Convert, TemperatureValues) {
  Value const c = dbl({1, 2}, {0, 100}, unit("degC"));
  EXPECT_EQ(elements<double>(convert(c, unit("degF"), la::AFFINE)), (std::vector<double>{32, 212}));
  // Linear mode converts differences: the offset is dropped.
  EXPECT_EQ(elements<double>(convert(c, unit("degF"), la::LINEAR)), (std::vector<double>{0, 180}));
}

TEST(Convert, ValueHeldOnlyHereIsConvertedInPlace) {
  Value v = dbl({1, 3}, {1, 2, 3}, unit("km"));
  // Taken before the move, after which v no longer stands for the value.
  void const* before = Snapshot::address(v);
  // The move leaves no other holder of the elements, so they may be overwritten; the equal address
  // shows that no new array was made.
  Value const r = convert(std::move(v), unit("m"), la::LINEAR);
  EXPECT_EQ(Snapshot::address(r), before);
  EXPECT_EQ(elements<double>(r), (std::vector<double>{1000, 2000, 3000}));
}

TEST(Convert, Errors) {
  Value const m = dbl({1, 2}, {1, 2}, unit("m"));
  Snapshot const before(m);
  EXPECT_THROW(convert(m, unit("s"), la::LINEAR), units2::core::IncompatibleUnits);
  before.expect_same(m);

  struct Case {
    char const* name;
    Value value;
    char16_t const* type;
  };
  Case const cases[] = {
      {"logical", val(arr<bool>({1, 1}, {true})), u"logical"},
      {"integer", val(arr<int>({1, 1}, {3})), u"int32"},
      {"index", val(arr<unsigned long>({1, 1}, {3})), u"uint64"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot const b(c.value);
    // A value without a unit can be converted to m/km, which is a pure ratio, so the units agree
    // and the element type is what gets refused.
    expect_message([&] { convert(c.value, unit("m/km"), la::LINEAR); }, kTypes,
                   "InvalidTypeForUnit", {std::u16string(c.type), std::u16string(u"m/km")});
    // The unit library decides first: incompatible units fail there.
    EXPECT_THROW(convert(c.value, unit("m"), la::LINEAR), units2::core::IncompatibleUnits);
    b.expect_same(c.value);
  }
}

}  // namespace
