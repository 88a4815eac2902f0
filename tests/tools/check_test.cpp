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
            f + ":2:3: error: expected an operator or the end of the text, found '2'\n1 2\n  ^\n" +
                f + ":3:6: error: The unit 'furlong' is not defined.\n{1, 'furlong'}\n     ^\n" +
                f +
                ":5:6: error: expected ',' between matrix elements or ']' at the end of the "
                "text\n[1, 2\n     ^\n");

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
  EXPECT_EQ(objects[3]["errors"][0]["column"], 6);
  EXPECT_EQ(objects[4]["ok"], true);
}

// A syntax error stands where the parser's diagnosis puts it: the column in
// the line, what was expected and found, the line, and a caret under the
// column that lines up on a terminal (tabs kept, one blank per character).
TEST(Check, SyntaxErrorsStandWhereTheReadingStoppedWithTheLineAndACaret) {
  struct Case {
    std::string line;
    std::string diagnostics;  // after "<stdin>:1:"
  };
  std::string const deep = std::string(1001, '(') + "1";
  std::vector<Case> const cases = {
      {"a(1,2", "6: error: expected ',' or ')' at the end of the text\na(1,2\n     ^\n"},
      {"[1 2]",
       "4: error: expected ',' between matrix elements or ']', found '2' (matrix elements are "
       "separated by ','; write [1, 2])\n[1 2]\n   ^\n"},
      {"a != b",
       "3: error: expected an operator or the end of the text, found '!=' ('not equal' is "
       "written '~=')\na != b\n  ^\n"},
      {"x + 'abc",
       "9: error: expected a closing quote at the end of the text\nx + 'abc\n        ^\n"},
      {"f(1))",
       "5: error: expected an operator or the end of the text, found ')' (no bracket is open for "
       "')' to close)\nf(1))\n    ^\n"},
      {"\tg(x) +", "8: error: expected an operand at the end of the text\n\tg(x) +\n\t      ^\n"},
      // Two bytes of UTF-8 before the place are one character on the screen.
      {"{'\xc3\xa9', 'm'} x",
       "13: error: expected an operator or the end of the text, found 'x'\n{'\xc3\xa9', 'm'} "
       "x\n           ^\n"},
      {deep, "1001: error: brackets nest deeper than 1000 levels here\n" + deep + "\n" +
                 std::string(1000, ' ') + "^\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    Result const res = run({"check"}, c.line + "\n");
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, "<stdin>:1:" + c.diagnostics);
    EXPECT_EQ(res.out, "");
  }
  // The JSON form carries the column and the same message.
  Result const json = run({"check", "--json"}, "a(1,2\n");
  auto const objects = d2test::json_lines(json.out);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["errors"],
            nlohmann::json::parse(
                R"([{"column":6,"message":"expected ',' or ')' at the end of the text"}])"));
}

}  // namespace
