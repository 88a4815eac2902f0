// d2 units, convert, colon and tokens: values from the command line and from
// standard input, the unit tests' conversion table run through the tool, and
// every kind of bad value refused with a message and exit status 1.
#include <data2/core/literal.hpp>
#include <data2/core/parser.hpp>

#include <units2/core/unit.hpp>

#include "tool.hpp"
#include "value/conversion_table.hpp"

namespace {

using d2test::Result;
using d2test::run;

// One run of the tool. The args leave out the program's own path, which run puts in front. Status
// and standard output must match exactly, down to the last newline, while an empty err demands
// that nothing at all was written to standard error.
struct Case {
  std::vector<std::string> args;
  std::string input;  // standard input
  int status;
  std::string out;
  std::string err;  // a part of standard error
};

// The checks are non-fatal, so a failing case does not keep the later ones from running, and each
// case is a process of its own.
void expect(std::vector<Case> const& cases) {
  for (Case const& c : cases) {
    std::string trace;
    for (auto const& a : c.args) trace += a + " ";
    // Names the case in a failure message by its command line and input, since the assertions
    // below are the same lines for the whole table.
    SCOPED_TRACE(trace + c.input);
    // With an empty input, run closes the pipe at once, so a tool that reads standard input sees
    // its end instead of waiting.
    Result const res = run(c.args, c.input);
    // A tool ended by a signal comes back as 128 plus the signal number, so a crash cannot pass
    // for the ordinary failure status 1.
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.out, c.out);
    if (c.err.empty())
      EXPECT_EQ(res.err, "");
    else
      EXPECT_NE(res.err.find(c.err), std::string::npos) << res.err;
  }
}

// Pairs come from the arguments or, when there are none, one from each input line; the blank line
// at the end of the input gives no output. The first scale is 1000 m / 3600 s =
// 0.2777777777777778. Incommensurate units are an answer rather than an error: the line goes to
// standard output and standard error stays empty, yet the status is 1. Error messages start with
// the arguments joined by spaces, or with <stdin> and the line number.
TEST(Units, CommensurateScaleOffsetLinearOrAffine) {
  expect({
      {{"units", "km/h", "m/s"},
       "",
       0,
       "km/h -> m/s: commensurate, linear, scale 0.2777777777777778, offset 0\n",
       ""},
      {{"units", "degC", "degF"},
       "",
       0,
       "degC -> degF: commensurate, affine, scale 1.8, offset 32\n",
       ""},
      {{"units", "N * m", "J"}, "", 0, "N * m -> J: commensurate, linear, scale 1, offset 0\n", ""},
      {{"units"},
       "km m\nrad/s rpm\n\n",
       0,
       "km -> m: commensurate, linear, scale 1000, offset 0\n"
       "rad/s -> rpm: commensurate, linear, scale 9.54929658551372, offset 0\n",
       ""},
      {{"units", "m", "s"}, "", 1, "m -> s: not commensurate\n", ""},
      {{"units", "furlong", "m"},
       "",
       1,
       "",
       "furlong m: error: The unit 'furlong' is not defined."},
      {{"units", "m", "degC*m"},
       "",
       1,
       "",
       "error: The unit 'degC*m' is not valid: the affine unit degC is combined with other units."},
      {{"units", "m", "m/"}, "", 1, "", "error: Syntax error in the unit 'm/'"},
      {{"units"}, "km\n", 1, "", "<stdin>:1: error: the line needs a value or unit and then"},
  });
}

// Without --affine the offset is dropped, as for a temperature difference: 100 degC gives 100 *
// 1.8 = 180, and with the flag 212. The output keeps the digits of the rounded double, hence
// 98.60000000000001 and not 98.6. An empty array still takes the new unit, and a plain number
// converted to the unit 1 prints without braces.
TEST(Convert, LiteralsToAnotherUnit) {
  expect({
      {{"convert", "{[0, 37, 100], 'degC'}", "degF", "--affine"},
       "",
       0,
       "{[32, 98.60000000000001, 212], 'degF'}\n",
       ""},
      {{"convert", "{[0, 100], 'degC'}", "degF"}, "", 0, "{[0, 180], 'degF'}\n", ""},
      {{"convert", "5 km/h", "m/s"}, "", 0, "{1.3888888888888888, 'm/s'}\n", ""},
      {{"convert", "[1, 2; 3, 4] km", "m"}, "", 0, "{[1000, 2000; 3000, 4000], 'm'}\n", ""},
      {{"convert", "{-1.5, 'm'}", "mm"}, "", 0, "{-1500, 'mm'}\n", ""},
      {{"convert", "{[], 'm'}", "km"}, "", 0, "{[], 'km'}\n", ""},
      {{"convert", "7", "1"}, "", 0, "7\n", ""},
      {{"convert"}, "{1, 'km'} m\n2 h min\n", 0, "{1000, 'm'}\n{120, 'min'}\n", ""},
  });
}

TEST(Convert, BadValuesAndUnits) {
  expect({
      {{"convert", "{1, 'm'}", "s"}, "", 1, "", "error: The unit 'm' cannot be converted to 's'."},
      {{"convert", "{1, 'furlong'}", "m"}, "", 1, "", "The unit 'furlong' is not defined."},
      {{"convert", "1 m", "furlong"}, "", 1, "", "The unit 'furlong' is not defined."},
      {{"convert", "{1, 'degC*s'}", "K"},
       "",
       1,
       "",
       "{1, 'degC*s'} K: error: The unit 'degC*s' is not valid: the affine unit degC is combined "
       "with other units.\n"},
      {{"convert", "x + 1", "m"}, "", 1, "", "'x + 1' is not a literal value"},
      {{"convert", "[1, 2; 3] m", "km"},
       "",
       1,
       "",
       "The rows of the matrix '[1, 2; 3]' differ in length: row 2 has 1 element(s), row 1 has 2."},
      {{"convert", "1 2 3", "m"},
       "",
       1,
       "",
       "1 2 3 m:1:3: error: expected an operator or the end of the text, found '2'\n1 2 3\n  ^\n"},
      {{"convert", "5", "m"}, "", 1, "", "The unit '1' cannot be converted to 'm'."},
      {{"convert"},
       "{1, 'm'} s\n{2, 'm'} cm\n",
       1,
       "{200, 'cm'}\n",
       "<stdin>:1: error: The unit 'm' cannot be converted to 's'."},
  });
}

// The conversions of the library's unit tests, element for element the same
// through the tool as through the library.
TEST(Convert, TheConversionTableOfTheUnitTests) {
  std::vector<double> const& samples = d2test::conversion_samples();
  for (d2test::Conversion const& c : d2test::conversions()) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // One row literal carries all the samples, so each conversion needs a single process.
    std::string literal = "{[";
    for (std::size_t i = 0; i < samples.size(); ++i) {
      char text[64];
      // Seventeen significant digits identify a double exactly, so the tool parses the very value
      // that the expected result is computed from; 0.1 goes out as 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", samples[i]);
      literal += (i == 0 ? "" : ", ") + std::string(text);
    }
    literal += std::string("], '") + c.from + "'}";
    // The literal, with its spaces and quotes, is one argument: run calls execv with no shell in
    // between, so nothing needs escaping.
    std::vector<std::string> args = {"convert", literal, c.to};
    if (c.mode == data2::core::linear_affine::AFFINE) args.push_back("--affine");
    Result const res = run(args);
    // Fatal, because the output of a failed run cannot be read as a value below; the conversions
    // still to come are then skipped too.
    ASSERT_EQ(res.status, 0) << res.err;

    // Reading the output back with the library requires the tool to print a valid literal with
    // enough digits to restore each double exactly.
    data2::core::Value const v = data2::core::LiteralReader()(data2::core::parse_expr(res.out));
    EXPECT_EQ(std::string(v.unit().info().factors()), std::string(units2::core::Factors(c.to)));
    units2::core::ContextGetter const context;
    // The expected scale and offset come straight from the unit library; degC to degF in affine
    // mode gives 1.8 and 32, so the sample 100 must come back as 212.
    units2::core::Conversion const k =
        units2::core::conversion(units2::core::Expr(context, units2::core::Factors(c.from)),
                                 units2::core::Expr(context, units2::core::Factors(c.to)),
                                 data2::core::linear_affine::to_conversion_mode(c.mode));
    auto const& got = data2::core::get<lang::core::Array<double>>(v.data());
    // Guards the loop below, which indexes the result by the number of samples.
    ASSERT_EQ(got.size().numElements(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(got.begin()[i], d2test::two_roundings(samples[i], k.a(), k.b())) << samples[i];
  }
}

// The last element is the last one reached, not the stop: 3:2:10 has room for three whole steps,
// so it counts 4 and ends at 3 + 3 * 2 = 9. Ranges are of doubles unless --type says otherwise.
// Arguments such as -2:-0.5 must be taken as ranges although they begin with a dash.
TEST(Colon, CountFirstAndLastAsTheLibraryResolvesThem) {
  expect({
      {{"colon", "--type", "index", "3:2:10", "10:2:3", "3:0:10", "5:5"},
       "",
       0,
       "3:2:10 (index): count 4, first 3, last 9, step 2\n"
       "10:2:3 (index): count 0, empty\n"
       "3:0:10 (index): count 0, empty\n"
       "5:5 (index): count 1, first 5, last 5, step 1\n",
       ""},
      {{"colon", "0:0.1:1", "1:10", "5:-1:1", "1:0:5", "-2:-0.5"},
       "",
       0,
       "0:0.1:1 (double): count 11, first 0, last 1, step 0.1\n"
       "1:10 (double): count 10, first 1, last 10, step 1\n"
       "5:-1:1 (double): count 5, first 5, last 1, step -1\n"
       "1:0:5 (double): count 0, empty\n"
       "-2:-0.5 (double): count 2, first -2, last -1, step 1\n",
       ""},
      {{"colon", "--type", "integer"},
       "1:3:10\n10:-3:1\n",
       0,
       "1:3:10 (integer): count 4, first 1, last 10, step 3\n"
       "10:-3:1 (integer): count 4, first 10, last 1, step -3\n",
       ""},
  });
  // The text form says only "empty", while JSON also shows the stored start 0 and step 1, to which
  // an empty index range is rewritten. Comparing parsed values leaves key order and spacing free.
  auto const json = d2test::json_lines(run({"colon", "--json", "--type", "index", "10:2:3"}).out);
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0], nlohmann::json::parse(R"({"input": "10:2:3", "type": "index", "count": 0,
      "start": "0", "step": "1", "first": null, "last": null})"));
}

TEST(Colon, BadRanges) {
  expect({
      {{"colon", "1:nan:3"}, "", 1, "", "1:nan:3: error: a range of doubles needs a finite start"},
      {{"colon", "0:inf"}, "", 1, "", "a range of doubles needs a finite start, step and stop"},
      {{"colon", "0:1e-300:1"}, "", 1, "", "the range has more elements than 64 bits count"},
      {{"colon", "1:2:3:4"}, "", 1, "", "'1:2:3:4' is not a range START:STOP or START:STEP:STOP"},
      {{"colon", "7"}, "", 1, "", "'7' is not a range"},
      {{"colon", "a:b"}, "", 1, "", "'a' is not a literal value"},
      {{"colon", "[1, 2]:3"}, "", 1, "", "'[1, 2]' is not one"},
      {{"colon", "{1, 'm'}:3"}, "", 1, "", "'{1, 'm'}' is not one"},
      {{"colon", "1:"},
       "",
       1,
       "",
       "1::1:3: error: expected an operand at the end of the text\n1:\n  ^\n"},
      {{"colon", "--type", "integer", "1.5:3"}, "", 1, "", "1.5 is not a whole number"},
      {{"colon", "--type", "integer", "1:3e9"}, "", 1, "", "3e+09 is beyond the 32-bit integers"},
      {{"colon", "--type", "index", "-1:3"}, "", 1, "", "-1 is not an index"},
      {{"colon"},
       "1:3\nx\n2:4\n",
       1,
       "1:3 (double): count 3, first 1, last 3, step 1\n"
       "2:4 (double): count 3, first 2, last 4, step 1\n",
       "<stdin>:2: error: 'x' is not a range"},
  });
}

// The form of the input picks the direction: a literal gives tokens and text, a ConcreteValue text
// gives value and type. The tokens are the kind, the number of extents, the extents, the elements
// column by column and the unit, so [1, 2; 3, 4] is listed as 1, 3, 2, 4. A negative element is
// still printed, with status 0 and a note that the text does not read back.
TEST(Tokens, ToTokensAndBack) {
  // Expected output of the first case and input of the second, which ties the two directions
  // together.
  std::string const text = "quorlex.ConcreteValue('double', 2, 2, 2, 1, 3, 2, 4, 'm/s')";
  expect({
      {{"tokens", "{[1, 2; 3, 4], 'm/s'}"},
       "",
       0,
       "tokens: 'double', 2, 2, 2, 1, 3, 2, 4, 'm/s'\ntext:   " + text + "\n",
       ""},
      {{"tokens", text},
       "",
       0,
       "value: {[1, 2; 3, 4], 'm/s'}\ntype:  <<double, <2, 2>, 'm/s'>>\n",
       ""},
      {{"tokens", "quorlex.ConcreteValue('integer', 2, 1, 2, 7, 9, '1')"},
       "",
       0,
       "value: {[7 9], \"1\"}\ntype:  <<integer, <1, 2>, '1'>>\n",
       ""},
      // Shapes that no literal writes come as the library prints them.
      {{"tokens", "quorlex.ConcreteValue('double', 2, 0, 3, 'm')"},
       "",
       0,
       "value: {<0x3 double>, \"m\"}\ntype:  <<double, <0, 3>, 'm'>>\n",
       ""},
      {{"tokens", "-5"},
       "",
       0,
       "tokens: 'double', 2, 1, 1, -5, '1'\n"
       "text:   quorlex.ConcreteValue('double', 2, 1, 1, -5, '1')\n"
       "note:   the text does not read back as the value (a negative element)\n",
       ""},
      {{"tokens"},
       "2.5 m\n",
       0,
       "tokens: 'double', 2, 1, 1, 2.5, 'm'\ntext:   quorlex.ConcreteValue('double', 2, 1, 1, 2.5, "
       "'m')\n",
       ""},
      {{"tokens", "quorlex.ConcreteValue(1, 2)"}, "", 1, "", "do not describe a value"},
      {{"tokens", "quorlex.ConcreteValue('double', 1.5, 1, 1, 2, 'm')"},
       "",
       1,
       "",
       "a text does not read as a number of the kind its place needs"},
      {{"tokens", "quorlex.ConcreteValue('double', 2, 1, 1, 2, 'furlong')"},
       "",
       1,
       "",
       "do not describe a value"},
      {{"tokens", "x'"}, "", 1, "", "'x'' is not a literal value"},
  });
}

}  // namespace
