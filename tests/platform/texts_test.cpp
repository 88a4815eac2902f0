// The stand-ins' texts that hold numbers are the classic ones whatever the
// global locale, the stream's locale and its flags, and writing them leaves
// the stream's formatting state as the caller set it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <dorn/table_string.hpp>
#include <lang/core/accum.hpp>
#include <lang/core/array.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>
#include <lang/core/exceptions.hpp>
#include <lang/core/leaves.hpp>
#include <lang/core/op.hpp>
#include <lang/core/type.hpp>
#include <units2/core/unit.hpp>

#include "global_locale.hpp"

namespace lc = lang::core;

namespace {

using Write = std::function<void(std::ostream&)>;

// The writer runs more than once, first on a default stream and then once per grouping locale, so
// it must give the same text on each call and must not use up what it captured.
struct Case {
  char const* name;
  Write write;
  std::string text;  // as the classic locale and a default stream give it
};

// The value is captured by copy because the returned function runs long after the argument, often
// a temporary, is gone.
template <class T>
Write streamed(T value) {
  return [value](std::ostream& os) { os << value; };
}

// A user text (16-bit) of the array library, narrowed back to bytes.
Write user_text(std::function<std::u16string()> text) {
  // The text is produced inside the writer, not beforehand, so its numbers are formatted while the
  // locale under test is the global one.
  return [text](std::ostream& os) {
    std::u16string const u = text();
    // Each 16-bit unit is cut down to one char, which loses nothing only while the expected texts
    // are plain ASCII.
    std::string const s(u.begin(), u.end());
    // Unformatted output ignores width and fill and leaves the width set. Inserting the string
    // with << would pad it to 40 characters and reset the width to 0, failing the checks through
    // this helper's own doing.
    os.write(s.data(), static_cast<std::streamsize>(s.size()));
  };
}

// An operator application whose operands are scalar constants.
Write applied(lc::op::Id id, std::vector<lc::ScalarConstant> operands, bool first_is_scalar) {
  // Capturing by copy keeps the operands alive inside the returned function. The printers are
  // rebuilt on each call, one per operand and in operand order.
  return [=](std::ostream& os) {
    std::vector<lc::detail::OperandPrinter> printers;
    for (auto const& s : operands)
      printers.emplace_back([s](std::ostream& o, std::uint64_t, std::uint64_t) { o << s; });
    lc::detail::op_output(os, id, first_is_scalar, printers,
                          std::numeric_limits<std::uint64_t>::max(), 0);
  };
}

units2::core::Expr unit(std::string const& text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

// The table is built once, before a grouping locale is set. Rows using streamed() therefore
// construct their values under the starting locale and only write them under the others, while the
// lambda rows also construct theirs at write time.
std::vector<Case> cases() {
  // The expected texts spell this limit out as 18446744073709551615, so the rows that use it need
  // a 64-bit unsigned long.
  constexpr unsigned long kMaxIndex = std::numeric_limits<unsigned long>::max();
  return {
      {"colon", streamed(lc::Colon(1000, 1, 1234567)), "colon(1000, 1, 1234567)"},
      {"colon at the limit", streamed(lc::Colon(0, kMaxIndex, 65536)),
       "colon(0, 18446744073709551615, 65536)"},
      {"eye", streamed(lc::Eye(lc::type::DOUBLE, lc::ArraySize{1000, 2})), "eye<double>(1000, 2)"},
      {"uniform integer", streamed(lc::UniformArray(-1234567, lc::ArraySize{1000, 3})),
       "uniform<1000, 3>(-1234567)"},
      {"uniform double", streamed(lc::UniformArray(1234.5, lc::ArraySize{2, 2})),
       "uniform<2, 2>(1234.5)"},
      {"uniform logical", streamed(lc::UniformArray(true, lc::ArraySize{1, 1})),
       "uniform<1, 1>(true)"},
      {"size", streamed(lc::ArraySize{1000, 1234567, 3}), "1000, 1234567, 3"},
      {"unknown type code", streamed(static_cast<lc::type::Id>(1000)), "unknown(1000)"},
      {"negative type code", streamed(static_cast<lc::type::Id>(-1234)), "unknown(-1234)"},
      {"type name", streamed(lc::type::INDEX), "index"},
      {"scalar integer", streamed(lc::ScalarConstant(-1234567)), "-1234567"},
      {"scalar index", streamed(lc::ScalarConstant(kMaxIndex)), "18446744073709551615"},
      {"scalar double", streamed(lc::ScalarConstant(-1234.5)), "-1234.5"},
      {"scalar large double", streamed(lc::ScalarConstant(1e21)), "1e+21"},
      {"scalar infinity", streamed(lc::ScalarConstant(-INFINITY)), "-Inf"},
      {"scalar logical", streamed(lc::ScalarConstant(false)), "false"},
      {"array scalar",
       [](std::ostream& os) { lc::Array<int>(lc::ArraySize{1, 1}, {1234567}).out(os); },
       "1234567"},
      {"array matrix",
       [](std::ostream& os) {
         // Elements are listed column by column: 1000 and 2000 fill the first column, so the first
         // row reads 1000 3000.
         lc::Array<unsigned long>(lc::ArraySize{2, 2}, {1000, 2000, 3000, 4000}).out(os);
       },
       "[1000 3000; 2000 4000]"},
      {"array summary",
       [](std::ostream& os) { lc::Array<double>(lc::ArraySize{1000, 0, 3}).out(os); },
       "<1000x0x3 double>"},
      {"array user text",
       user_text([] { return lc::Array<int>(lc::ArraySize{1, 2}, {-1000, 2000}).toUserString(); }),
       "[-1000 2000]"},
      {"array type user text", user_text([] {
         return lc::to_user_string(lc::ArrayType(lc::type::INDEX, lc::ArraySize{1000, 2}));
       }),
       "1000x2 uint64"},
      {"tuple constant",
       streamed(lc::Constant(lc::Tuple(
           lc::Constants{lc::Constant(1000), lc::Constant(lc::Array<int>(lc::ArraySize{1, 2},
                                                                         {1000, -2000}))}))),
       "{1000, [1000 -2000]}"},
      {"binary operator", applied(lc::op::ADD, {1000, 2000}, false), "1000 + 2000"},
      {"signed power base", applied(lc::op::POWER, {-1000, 2000}, true), "(-1000)^2000"},
      {"call form", applied(lc::op::ATAN2, {1000.5, 2000}, false), "atan2(1000.5, 2000)"},
      {"prefix operator", applied(lc::op::NEG, {1234567UL}, false), "-1234567"},
      {"operator name", streamed(lc::op::DOTPOWER), "dotpower"},
      {"accumulation name", streamed(lc::accum::CUMSUM), "cumsum"},
      {"unit with exponents", streamed(unit("m^1000/s^(1/2)")), "m^1000/s^(1/2)"},
      {"dimensionless unit", streamed(unit("1")), "1"},
      {"unit factors", streamed(units2::core::Factors("s^(1/2)*m^1000")), "m^1000*s^(1/2)"},
      {"identifier", streamed(dorn::detail::ZelIdCheck{}("gain_1000", 9)), "gain_1000"},
      {"number string", streamed(dorn::detail::NumberStringCheck{}("-1234.5e3", 9)), "-1234.5e3"},
      {"message with counts",
       [](std::ostream& os) {
         // The exception is a temporary that dies at the end of this statement, so its text is
         // copied before it is written.
         std::string const what = lc::InvalidExpressionsN(1000, 1234567).what();
         os.write(what.data(), static_cast<std::streamsize>(what.size()));
       },
       "Exactly 1000 operand(s) are needed, but 1234567 were given. [lang:core:InvalidExpressionsN]"},
  };
}

TEST(StandInTexts, ClassicWhateverTheLocaleAndTheStreamFlags) {
  // Passing this set to flags() replaces the defaults, decimal included. A writer that inherited
  // it would print the integer 1000 as 0X3E8.
  std::ios_base::fmtflags const flags = std::ios_base::hex | std::ios_base::showpos |
                                        std::ios_base::showbase | std::ios_base::uppercase |
                                        std::ios_base::boolalpha | std::ios_base::left;
  for (auto const& c : cases()) {
    std::ostringstream plain;
    c.write(plain);
    EXPECT_EQ(plain.str(), c.text) << c.name;
    for (auto const& locale : d2test::grouping_locales()) {
      // This must be declared before the stream, because a stream picks up the global locale when
      // it is constructed and would not notice a later change.
      d2test::GlobalLocale const scope(locale.locale);
      std::ostringstream os;  // takes the global locale
      os.flags(flags);
      os.fill('*');
      // A formatted insertion that used this width would pad short texts with '*' and set the
      // width back to 0, so both the text check and the width check below would notice.
      os.width(40);
      // Three digits are too few for 1234.5, which would come out in exponent form if the writer
      // relied on the stream's precision.
      os.precision(3);
      c.write(os);
      EXPECT_EQ(os.str(), c.text) << c.name << " under " << locale.name;
      EXPECT_EQ(os.flags(), flags) << c.name;
      EXPECT_EQ(os.fill(), '*') << c.name;
      EXPECT_EQ(os.width(), 40) << c.name;
      EXPECT_EQ(os.precision(), 3) << c.name;
      EXPECT_TRUE(os.good()) << c.name;
    }
  }
}

}  // namespace
