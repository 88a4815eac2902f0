// d2 tree, ids and hash: what the library makes of each expression, checked
// against the library itself where the figures are its own.
#include <data2/core/hash.hpp>
#include <data2/core/parser.hpp>

#include <cstdio>

#include "tool.hpp"

namespace {

using d2test::Result;
using d2test::run;

// The three expressions together reach operators, references, unit bindings, matrices, strings,
// numbers, colon and end. The blank line between them prints nothing.
TEST(Tree, ShowsEveryKindOfNode) {
  Result const res =
      run({"tree"},
          "a.b(1, :) + {2, 'm'} * x'\n\n[1, 2; 'it''s'] == f(end)\nquorlex.ConcreteValue()\n");
  EXPECT_EQ(res.status, 0);
  // Each level indents by two spaces, so the nesting shows precedence: mul lies under add, and
  // trans under mul. An entry without parentheses is told apart from one with an empty list, as
  // quorlex and ConcreteValue() show.
  EXPECT_EQ(res.out,
            "a.b(1, :) + {2, 'm'} * x'\n"
            "  op add \"+\"\n"
            "    var\n"
            "      entry a (no argument list)\n"
            "      entry b (2 arguments)\n"
            "        number 1\n"
            "        colon\n"
            "    op mul \"*\"\n"
            "      unit binding 'm'\n"
            "        number 2\n"
            "      op trans \"'\"\n"
            "        var\n"
            "          entry x (no argument list)\n"
            "[1, 2; 'it''s'] == f(end)\n"
            "  op eq \"==\"\n"
            "    matrix of 2 rows\n"
            "      row\n"
            "        number 1\n"
            "        number 2\n"
            "      row\n"
            "        string it's\n"
            "    var\n"
            "      entry f (1 argument)\n"
            "        end\n"
            "quorlex.ConcreteValue()\n"
            "  var\n"
            "    entry quorlex (no argument list)\n"
            "    entry ConcreteValue (0 arguments)\n");

  Result const json = run({"tree", "--json"}, "{-x, 'm'}\n");
  // Both sides are parsed, so key order and spacing do not matter. A null for arguments means that
  // no list was written.
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"({
    "file": "<stdin>", "line": 1, "text": "{-x, 'm'}",
    "tree": {"kind": "unit binding", "unit": "m", "expr":
      {"kind": "op", "op": "uminus", "token": "-", "operands":
        [{"kind": "var", "entries": [{"name": "x", "arguments": null}]}]}}})"));
}

// A root name is the first name of a reference: in a.x(c) that is a, plus c from the argument, but
// not x. Duplicates merge, as zeta does, and an expression without names still gives an empty
// line.
TEST(Ids, ListsTheRootNamesSortedOneLinePerExpression) {
  Result const res = run({"ids"}, "b + a.x(c)\n2 * 3\nzeta(alpha, zeta.beta)\n");
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.out, "a b c\n\nalpha zeta\n");
  auto const json = d2test::json_lines(run({"ids", "--json"}, "b + a.x(c)\nk\n").out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0]["identifiers"], nlohmann::json::parse(R"(["a", "b", "c"])"));
  EXPECT_EQ(json[0]["dotted"], true);
  EXPECT_EQ(json[1]["dotted"], false);
}

TEST(Hash, GivesTheLibrarysHashAndFingerprint) {
  for (char const* text : {"a + 1", "{x, 'm/s'} .* [1, 2; 3, 4]", "f(:, end)'"}) {
    SCOPED_TRACE(text);
    data2::core::Expr const e = data2::core::parse_expr(text);
    // "0x", sixteen zero-padded digits and the terminator take 19 bytes.
    char hash[32];
    std::snprintf(hash, sizeof hash, "0x%016llx",
                  static_cast<unsigned long long>(data2::core::hash_value(e)));
    std::string fingerprint;
    // The library may hand over its bytes in several pieces; appending them in order gives the
    // same text however they are split.
    data2::core::Sink sink = [&](char const* p, unsigned long n) {
      for (unsigned long i = 0; i < n; ++i) {
        char byte[3];
        // Without the cast a byte of 0x80 or more could be a negative char, widen to int and print
        // as ffffff80.
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(p[i]));
        fingerprint += byte;
      }
    };
    data2::core::incorporate_data(sink, e);
    Result const res = run({"hash"}, std::string(text) + "\n");
    EXPECT_EQ(res.status, 0);
    EXPECT_EQ(res.out, std::string(hash) + " " + fingerprint + "\n");
  }
}

TEST(Inspect, ABadLineIsReportedAndTheOthersShown) {
  for (std::string const sub : {"tree", "ids", "hash"}) {
    SCOPED_TRACE(sub);
    Result const res = run({sub}, "a\n1 2\nb\n");
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(
        res.err,
        "<stdin>:2:3: error: expected an operator or the end of the text, found '2'\n1 2\n  ^\n");
    // The good lines alone must print exactly what the run with the bad line printed, so a bad
    // line leaves no trace on the standard output.
    EXPECT_EQ(run({sub}, "a\nb\n").out, res.out);
  }
}

}  // namespace
