// d2 check: syntax errors and unit texts that do not resolve, each reported
// at its line and column, with the exit status telling whether any was found.
#include "tool.hpp"

namespace {

using d2test::Result;
using d2test::run;

TEST(Check, AGoodFileSaysNothing) {
  d2test::Scratch dir;
  std::string const f =
      dir.write("p.txt", "{x + 1, 'm/s'}\n\n[1, 2] * {3, 'N*m/s^2'}\nf({2, 'degC'}, :)\n");
  Result const res = run({"check", f});
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(res.err, "");
}

TEST(Check, UnitErrorsStandAtTheirUnitWithTheLineAndACaret) {
  struct Case {
    char const* line;
    char const* diagnostics;  // after "<stdin>:1:"
  };
  Case const cases[] = {
      {"{5, 'furlong'}", "6: error: The unit 'furlong' is not defined.\n{5, 'furlong'}\n     ^\n"},
      {"m * {2, 'm*degC'}",
       "10: error: The unit 'degC*m' is not valid: the affine unit degC is combined with other "
       "units.\nm * {2, 'm*degC'}\n         ^\n"},
      {"\t{1, 'degF^2'}",
       "7: error: The unit 'degF^2' is not valid: the affine unit degF is raised to a power other "
       "than 1.\n\t{1, 'degF^2'}\n\t     ^\n"},
      // The unit text as the parser keeps it: the blanks after the quote dropped.
      {"{1, '  parsec'}",
       "8: error: The unit 'parsec' is not defined.\n{1, '  parsec'}\n       ^\n"},
      // Bindings inside bindings come in the order they are written.
      {"{{1, 'qq'}, 'zz'}",
       "7: error: The unit 'qq' is not defined.\n{{1, 'qq'}, 'zz'}\n      ^\n<stdin>:1:14: error: "
       "The unit 'zz' is not defined.\n{{1, 'qq'}, 'zz'}\n             ^\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    Result const res = run({"check"}, std::string(c.line) + "\n");
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, std::string("<stdin>:1:") + c.diagnostics);
    EXPECT_EQ(res.out, "");
  }
}

TEST(Check, EveryBadLineIsReportedAndGoodOnesAreNot) {
  d2test::Scratch dir;
  std::string const f = dir.write("p.txt", "a + 1\n1 2\n{1, 'furlong'}\n\n[1, 2\nb'\n");
  Result const res = run({"check", f});
  EXPECT_EQ(res.status, 1);
  EXPECT_EQ(res.err,
            f + ":2:1: error: Syntax error in the expression '1 2'.\n" + f +
                ":3:6: error: The unit 'furlong' is not defined.\n{1, 'furlong'}\n     ^\n" + f +
                ":5:1: error: Syntax error in the expression '[1, 2'.\n");

  Result const json = run({"check", "--json", f});
  EXPECT_EQ(json.status, 1);
  auto const objects = d2test::json_lines(json.out);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_EQ(objects[0], nlohmann::json::parse(R"({"file":")" + f + R"(","line":1,"ok":true})"));
  EXPECT_EQ(
      objects[2]["errors"],
      nlohmann::json::parse(R"([{"column":6,"message":"The unit 'furlong' is not defined."}])"));
  EXPECT_EQ(objects[3]["line"], 5);
  EXPECT_EQ(objects[3]["ok"], false);
  EXPECT_EQ(objects[4]["ok"], true);
}

}  // namespace
