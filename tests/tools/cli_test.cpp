// What every subcommand of d2 shares: help, version, usage on a terminal,
// command-line errors, inputs that cannot be read, JSON lines, and output
// that cannot be written.
#include <data2/core/version.hpp>

#include "tool.hpp"

namespace {

using d2test::json_lines;
using d2test::run;

// The loops over help, version and terminal usage run through this list, so a new subcommand gets
// those checks by being added here.
std::vector<std::string> const subcommands = {"fmt",   "check",   "tree",  "ids",   "hash",
                                              "units", "convert", "colon", "tokens"};

// Help and version are answers, not errors: status 0 and text on the standard output. The version
// line is compared whole, the help just by a few fragments, so its wording can change freely.
TEST(Tool, HelpAndVersionOnEverySubcommand) {
  std::string const version = std::string("d2 ") + data2::core::version() + "\n";
  for (std::string const& sub : subcommands) {
    SCOPED_TRACE(sub);
    auto const help = run({sub, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: d2 " + sub), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    EXPECT_EQ(help.err, "");
    auto const v = run({sub, "--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, version);
  }
  EXPECT_EQ(run({"--version"}).out, version);
  auto const help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (std::string const& sub : subcommands) EXPECT_NE(help.out.find(sub), std::string::npos);
}

// Here the same usage line counts as an error: it goes to the error stream with status 2, and the
// standard output stays empty for whatever reads it.
TEST(Tool, ATerminalWithNoInputNamedGetsUsageInsteadOfAWait) {
  for (std::string const& sub : subcommands) {
    SCOPED_TRACE(sub);
    d2test::Run r;
    r.args = {sub};
    r.terminal = true;
    auto const res = run(r);
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find("Usage: d2 " + sub), std::string::npos) << res.err;
    EXPECT_EQ(res.out, "");
  }
}

TEST(Tool, BadCommandLinesExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    char const* says;
  };
  // The first case has no subcommand at all. The units cases show that one name or three are
  // refused; with none, units reads pairs from its input, as the JSON test does.
  Case const cases[] = {
      {{}, "Usage: d2"},
      {{"frobnicate"}, "frobnicate"},
      {{"fmt", "--frobnicate"}, "--frobnicate"},
      {{"fmt", "-i"}, "-i rewrites files"},
      {{"fmt", "-i", "-"}, "-i rewrites files"},
      {{"fmt", "-i", "--check", "x"}, "excludes"},
      {{"units", "m"}, "name two units"},
      {{"units", "m", "s", "kg"}, "name two units"},
      {{"convert", "5"}, "name a VALUE"},
      {{"colon", "--type", "logical", "1:2"}, "logical"},
      {{"colon", "--type", "[1, 2]", "1:2"}, "[1, 2]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.says);
    auto const res = run(c.args, "1\n");
    EXPECT_EQ(res.status, 2);
    EXPECT_NE(res.err.find(c.says), std::string::npos) << res.err;
    // This control character is invisible on most terminals, so a leak into the message would be
    // easy to miss by eye.
    EXPECT_EQ(res.err.find('\x1f'), std::string::npos) << "a mark of the argument reader";
    EXPECT_EQ(res.out, "");
  }
}

TEST(Tool, InputsThatCannotBeReadAreReportedAndTheOthersGoOn) {
  d2test::Scratch dir;
  std::string const good = dir.write("good.txt", "a+1\n");
  std::string const missing = dir.path("missing.txt");
  // The braces hold char const pointers, so sub is a string made anew on each pass and is taken by
  // value.
  for (std::string const sub : {"fmt", "check", "tree", "ids", "hash"}) {
    SCOPED_TRACE(sub);
    // The good file comes last, so output from it proves that the run got past both failures. A
    // directory can be opened but not read, which is why the two messages differ. For check, empty
    // output is the right result, as it says nothing about a good line.
    auto const res = run({sub, missing, dir.dir(), good});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err.find("cannot open '" + missing + "': No such file or directory"),
              std::string::npos)
        << res.err;
    EXPECT_NE(res.err.find("cannot read '" + dir.dir() + "': Is a directory"), std::string::npos)
        << res.err;
    // The good file after them is still read.
    EXPECT_EQ(res.out.empty(), sub == "check") << res.out;
  }
}

// Blank and faulty lines count as inputs too: "a+1", an empty line and "x'" make three objects,
// which keeps the objects in step with the lines.
TEST(Tool, JsonIsOneObjectPerInput) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::size_t objects;
    char const* field;
  };
  Case const cases[] = {
      {{"fmt", "--json"}, "a+1\n\nx'\n", 3, "canonical"},
      {{"fmt", "--json"}, "1 2\n", 1, "error"},
      {{"check", "--json"}, "a+1\n{1, 'furlong'}\n1 2\n", 3, "ok"},
      {{"tree", "--json"}, "a.b(1, :) + [1, 2; 3, 4]\n{x, 'm'}\n", 2, "tree"},
      {{"ids", "--json"}, "a + b.c\n", 1, "identifiers"},
      {{"hash", "--json"}, "a + 1\n2\n", 2, "fingerprint"},
      {{"units", "--json", "km/h", "m/s"}, "", 1, "scale"},
      {{"units", "--json"}, "degC degF\nm s\n", 2, "commensurate"},
      {{"convert", "--json", "5 km/h", "m/s"}, "", 1, "rows"},
      {{"colon", "--json", "1:3", "1:nan:2"}, "", 2, "input"},
      {{"tokens", "--json", "{2.5, 'm'}", "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')"},
       "",
       2,
       "input"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.input);
    auto const res = run(c.args, c.input);
    // With --json a syntax error travels inside its object, so the error stream stays empty even
    // for "1 2".
    EXPECT_EQ(res.err, "");
    auto const objects = json_lines(res.out);
    ASSERT_EQ(objects.size(), c.objects) << res.out;
    for (auto const& o : objects) {
      EXPECT_TRUE(o.is_object());
      // An input that failed may carry "error" in place of the subcommand's own field.
      EXPECT_TRUE(o.contains(c.field) || o.contains("error")) << o;
    }
  }
}

TEST(Tool, OutputThatCannotBeWrittenIsAFailure) {
  // On Linux /dev/full can be opened, but writes to it fail with "No space left on device". Other
  // systems may lack it.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  d2test::Run r;
  r.args = {"fmt"};
  // So short an output may sit in a buffer until the final flush, so a failure at that point has
  // to reach the exit status too.
  r.input = "a+1\n";
  r.output = "/dev/full";
  auto const res = run(r);
  EXPECT_EQ(res.status, 1);
  EXPECT_NE(res.err.find("cannot write the output: No space left on device"), std::string::npos)
      << res.err;
}

}  // namespace
