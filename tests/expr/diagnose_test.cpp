// diagnose_expr: the place, the token found there, what was expected and the
// trap's hint for malformed text; nothing for text that parses; and the same
// verdict as parse_expr over generated texts and damaged printed trees.
#include <data2/core/diagnose.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "expr/text_gen.hpp"
#include "expr/tree_gen.hpp"

namespace {

using namespace data2::core;

std::string repeat(std::string const& s, std::size_t k) {
  std::string r;
  for (std::size_t i = 0; i < k; ++i) r += s;
  return r;
}

// The verdict of parse_expr: "" when it reads the text, the message key of
// what it throws otherwise.
std::string parse_verdict(std::string const& text) {
  try {
    parse_expr(text);
    return "";
  } catch (dorn::MessageException const& e) {
    return e.key();
  }
}

// diagnose_expr agrees with parse_expr: nothing where it parses, a place
// inside the text where it throws SyntaxError, and the same exception where
// a check of another library refuses the text.
void expect_agreement(std::string const& text) {
  SCOPED_TRACE(text);
  std::string const verdict = parse_verdict(text);
  std::optional<SyntaxProblem> problem;
  try {
    problem = diagnose_expr(text);
  } catch (dorn::MessageException const& e) {
    EXPECT_EQ(e.key(), verdict);
    EXPECT_NE(verdict, "SyntaxError");
    return;
  }
  if (verdict.empty()) {
    EXPECT_FALSE(problem) << problem->message();
    return;
  }
  EXPECT_EQ(verdict, "SyntaxError");
  ASSERT_TRUE(problem);
  EXPECT_LE(problem->offset, text.size());
  EXPECT_FALSE(problem->expected.empty());
}

struct Case {
  std::string text;
  std::size_t offset, line, column;
  std::string found;
  std::string expected;
  std::string hint = "";
};

void expect_problems(std::vector<Case> const& cases) {
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_verdict(c.text), "SyntaxError");
    std::optional<SyntaxProblem> const p = diagnose_expr(c.text);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->offset, c.offset);
    EXPECT_EQ(p->line, c.line);
    EXPECT_EQ(p->column, c.column);
    EXPECT_EQ(p->found, c.found);
    EXPECT_EQ(p->expected, c.expected);
    EXPECT_EQ(p->hint, c.hint);
    EXPECT_FALSE(p->too_deep);
  }
}

constexpr char const* kOperatorOrEnd = "an operator or the end of the text";

TEST(DiagnoseExpr, WhatWasMissingAndWhere) {
  expect_problems({
      {"a(1,2", 5, 1, 6, "", "',' or ')'"},
      {"1 2", 2, 1, 3, "2", kOperatorOrEnd},
      {"(1 2)", 3, 1, 4, "2", "')'"},
      {"a +", 3, 1, 4, "", "an operand"},
      {"a < = b", 4, 1, 5, "=", "an operand"},
      {"", 0, 1, 1, "", "an operand"},
      {"   ", 3, 1, 4, "", "an operand"},
      {"x(,1)", 2, 1, 3, ",", "an operand or ')'"},
      {"x(1, :", 6, 1, 7, "", "',' or ')'"},
      {"a.", 2, 1, 3, "", "a name after '.'"},
      {"x.(1)", 2, 1, 3, "(", "a name after '.'"},
      {"end.x", 3, 1, 4, ".", kOperatorOrEnd},
      {"[1, 2; 3", 8, 1, 9, "", "',' between matrix elements or ']'"},
      {"[1)", 2, 1, 3, ")", "',' between matrix elements or ']'"},
      {"[1,]", 3, 1, 4, "]", "an operand"},
      {"{1}", 2, 1, 3, "}", "',' and a unit text"},
      {"{1, m}", 4, 1, 5, "m", "a unit text in single quotes"},
      {"{1, ''}", 5, 1, 6, "'", "a unit text"},
      {"{1, '  '}", 7, 1, 8, "'", "a unit text"},
      {"{1, 'm'", 7, 1, 8, "", "'}'"},
      {"{1, 'm' 2}", 8, 1, 9, "2", "'}'"},
      // The token found: a name or number whole, a two-byte operator, one
      // character (a UTF-8 sequence whole, a stray byte alone), at most 32 bytes.
      {"a ** b", 3, 1, 4, "*", "an operand"},
      {"1 1.5e3", 2, 1, 3, "1.5e3", kOperatorOrEnd},
      {"a \xc3\xa9", 2, 1, 3, "\xc3\xa9", kOperatorOrEnd},
      {"\xa0"
       "1",
       0, 1, 1, "\xa0", "an operand"},
      {"1 " + std::string(40, 'x'), 2, 1, 3, std::string(32, 'x'), kOperatorOrEnd},
  });
}

// Lines end at '\n' (a '\r' before it belongs to the line); the column
// counts bytes from the start of the line.
TEST(DiagnoseExpr, LinesAndColumns) {
  expect_problems({
      {"f(a,\n  b\n  c)", 11, 3, 3, "c", "',' or ')'"},
      {"a +\r\n)", 5, 2, 1, ")", "an operand"},
      {"a +\n(b", 6, 2, 3, "", "')'"},
      {"\n\n\t1 2", 5, 3, 4, "2", kOperatorOrEnd},
      {"{1, 'm\n}", 8, 2, 2, "", "a closing quote"},
  });
}

// Where dotted-operator spacing puts a blank after a digit, the place still
// counts the caller's bytes.
TEST(DiagnoseExpr, PlacesInTheCallersTextNotTheSpacedOne) {
  expect_problems({
      {"2.^x +", 6, 1, 7, "", "an operand"},
      {"(1.*", 4, 1, 5, "", "an operand"},
      {"x(2.^)", 5, 1, 6, ")", "an operand"},
      {"1./t + 2.*3 4", 12, 1, 13, "4", kOperatorOrEnd},
      {"'1.*'x", 5, 1, 6, "x", kOperatorOrEnd},
  });
  // The SyntaxError still names the spaced text.
  try {
    parse_expr("2.^x +");
    ADD_FAILURE() << "accepted";
  } catch (dorn::MessageException const& e) {
    EXPECT_EQ(std::get<std::string>(e.arguments()[0]), "2 .^x +");
  }
}

// A view ends where it says, whatever its buffer holds after it: "a +" lacks
// an operand and "a + 1.5e" an exponent's digits, which only the buffer has.
TEST(DiagnoseExpr, ReadsOnlyTheView) {
  std::string const buffer = "a + 1.5e3";
  auto const view = [&](std::size_t n) { return std::string_view(buffer.data(), n); };
  std::optional<SyntaxProblem> const short_one = diagnose_expr(view(3));
  ASSERT_TRUE(short_one);
  EXPECT_EQ(short_one->offset, 3u);
  EXPECT_EQ(short_one->found, "");
  std::optional<SyntaxProblem> const cut = diagnose_expr(view(8));
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->offset, 8u);
  EXPECT_FALSE(diagnose_expr(view(9)));
}

TEST(DiagnoseExpr, UnterminatedStringsAndUnitTexts) {
  expect_problems({
      {"'abc", 4, 1, 5, "", "a closing quote"},
      {"f('it''s)", 9, 1, 10, "", "a closing quote"},
      {"x + '", 5, 1, 6, "", "a closing quote"},
      {"{1, 'm/s}", 9, 1, 10, "", "a closing quote"},
      {"{1, '", 5, 1, 6, "", "a unit text"},
  });
}

TEST(DiagnoseExpr, StrayClosingBrackets) {
  expect_problems({
      {"a)", 1, 1, 2, ")", kOperatorOrEnd, "no bracket is open for ')' to close"},
      {"f(1))", 4, 1, 5, ")", kOperatorOrEnd, "no bracket is open for ')' to close"},
      {"[1]]", 3, 1, 4, "]", kOperatorOrEnd, "no bracket is open for ']' to close"},
      {"{1, 'm'}}", 8, 1, 9, "}", kOperatorOrEnd, "no bracket is open for '}' to close"},
      {")", 0, 1, 1, ")", "an operand"},
      // A closing bracket of the wrong kind closes nothing either, but some
      // other bracket is open, and it is what is missing.
      {"(1]", 2, 1, 3, "]", "')'"},
  });
}

TEST(DiagnoseExpr, TrapsOfTheGrammarSaySo) {
  std::string const matrix = "matrix elements are separated by ','; write [1, 2]";
  std::string const end_name = ": a name cannot start with 'end'";
  std::string const number_name = ": a name cannot start with 'inf' or 'nan', in any letter case";
  std::string const quotes = "strings are written in single quotes: 'text'";
  std::string const power =
      "the operand after '^' or '.^' cannot start with a prefix operator; write 2^(-x)";
  expect_problems({
      {"[1 2]", 3, 1, 4, "2", "',' between matrix elements or ']'", matrix},
      {"[1, 2 x; 4]", 6, 1, 7, "x", "',' between matrix elements or ']'", matrix},
      {"[1 'a']", 4, 1, 5, "a", "',' between matrix elements or ']'", matrix},
      {"a != b", 2, 1, 3, "!=", kOperatorOrEnd, "'not equal' is written '~='"},
      {"!a", 0, 1, 1, "!", "an operand", "'not' is written '~'"},
      {"\"str\"", 0, 1, 1, "\"", "an operand", quotes},
      {"f(\"a\")", 2, 1, 3, "\"", "an operand or ')'", quotes},
      {"endx", 3, 1, 4, "x", kOperatorOrEnd,
       "'endx' reads as the keyword end followed by x" + end_name},
      {"f(end1)", 5, 1, 6, "1", "',' or ')'",
       "'end1' reads as the keyword end followed by 1" + end_name},
      {"inflow + 1", 3, 1, 4, "low", kOperatorOrEnd,
       "'inflow' reads as the number inf followed by low" + number_name},
      {"x * nanny", 7, 1, 8, "ny", kOperatorOrEnd,
       "'nanny' reads as the number nan followed by ny" + number_name},
      {"-Infinity_2", 9, 1, 10, "_2", kOperatorOrEnd,
       "'Infinity_2' reads as the number Infinity followed by _2" + number_name},
      {"2^-x", 2, 1, 3, "-", "an operand", power},
      {"a.^~b", 3, 1, 4, "~", "an operand", power},
  });
}

// Brackets past the limit are named as such, at the first bracket too many,
// whatever their kind; at the limit the text is fine.
TEST(DiagnoseExpr, NestingLimit) {
  struct Bracket {
    std::string open, close;
  };
  std::vector<Bracket> const kinds = {{"(", ")"}, {"[", "]"}, {"{", ", 'm'}"}, {"f(", ")"}};
  for (Bracket const& b : kinds) {
    SCOPED_TRACE(b.open);
    std::string const at_limit =
        repeat(b.open, max_parse_depth) + "1" + repeat(b.close, max_parse_depth);
    EXPECT_FALSE(diagnose_expr(at_limit));
    for (std::string const& text :
         {repeat(b.open, max_parse_depth + 1) + "1" + repeat(b.close, max_parse_depth + 1),
          repeat(b.open, 100000) + "1"}) {
      EXPECT_EQ(parse_verdict(text), "SyntaxError");
      std::optional<SyntaxProblem> const p = diagnose_expr(text);
      ASSERT_TRUE(p);
      EXPECT_TRUE(p->too_deep);
      // The opening bracket itself, after the name of a call.
      std::size_t const at = b.open.size() * max_parse_depth + b.open.size() - 1;
      EXPECT_EQ(p->offset, at);
      EXPECT_EQ(p->column, at + 1);
      EXPECT_EQ(p->found, b.open.substr(b.open.size() - 1));
      EXPECT_EQ(p->expected, "at most 1000 nested brackets");
      EXPECT_EQ(p->hint, "");
      EXPECT_EQ(p->message(), "brackets nest deeper than 1000 levels here");
    }
  }
  // Kinds mixed count alike; a failure before the limit is an ordinary one.
  std::string const mixed = repeat("([{f(", max_parse_depth / 4);
  std::optional<SyntaxProblem> const deep = diagnose_expr("(" + mixed + "1");
  ASSERT_TRUE(deep);
  EXPECT_TRUE(deep->too_deep);
  EXPECT_EQ(deep->offset, mixed.size());
  std::optional<SyntaxProblem> const shallow = diagnose_expr(mixed + "1 2");
  ASSERT_TRUE(shallow);
  EXPECT_FALSE(shallow->too_deep);
  EXPECT_EQ(shallow->offset, mixed.size() + 2);
  EXPECT_EQ(shallow->expected, "',' or ')'");
}

TEST(DiagnoseExpr, MessagesForUsers) {
  struct Message {
    std::string text, message;
  };
  std::vector<Message> const cases = {
      {"a(1,2", "expected ',' or ')' at the end of the text"},
      {"1 2", "expected an operator or the end of the text, found '2'"},
      {"[1 2]",
       "expected ',' between matrix elements or ']', found '2' (matrix elements are separated "
       "by ','; write [1, 2])"},
      {"{1, ''}", "expected a unit text, found a single quote"},
      {"\"s\"",
       "expected an operand, found a double quote (strings are written in single quotes: "
       "'text')"},
      {"\xa0"
       "1",
       "expected an operand, found the byte 0xa0"},
      {"a \x01", "expected an operator or the end of the text, found the byte 0x01"},
      {"a \xc3\xa9", "expected an operator or the end of the text, found '\xc3\xa9'"},
  };
  for (Message const& c : cases) {
    std::optional<SyntaxProblem> const p = diagnose_expr(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->message(), c.message) << c.text;
  }
}

// The checks of the identifier, number and unit-text rules are not syntax:
// their errors pass through, as from parse_expr.
TEST(DiagnoseExpr, ChecksOfOtherLibrariesPassThrough) {
  for (std::string const text : {"{1, ' m/'}", "f(1, [2, {3, 'kg/'}])"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(diagnose_expr(text), units2::core::UnitSyntaxError);
    expect_agreement(text);
  }
}

// Text that parses, however it is spelled, has nothing to diagnose.
TEST(DiagnoseExpr, ValidTextHasNoProblem) {
  for (std::string const text :
       {"{x + 1, 'm/s'}", "a.b(1, :).c'", "[1, 2; 3, 4] .* k(end)", "-2^-1 + f()", "a:b:c:d",
        "x && y || ~z", "2.^t", "'it''s'", "[1;]", "[;]", "x(:, end)", "nan(1 2)", "Inf",
        " \t\n\v\f\ra\t+\n1\r\n\t ", "End", "x.endpoint", "a ' ", "f ()"})
    EXPECT_FALSE(diagnose_expr(text)) << text;
}

// Over grammar-directed texts, well formed and damaged, the diagnosis and
// parse_expr always agree.
TEST(DiagnoseExpr, AgreesWithTheParserOverGeneratedTexts) {
  d2test::TextGen gen(20251101);
  for (int i = 0; i < 20000; ++i) expect_agreement(gen.text());
}

// Where the tokens of a printed text start and how long they are, as the
// reader delimits them; blanks belong to no token.
std::vector<std::pair<std::size_t, std::size_t>> tokens_of(std::string const& text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  auto is = [&](std::size_t i, auto pred) { return i < text.size() && pred(text[i]); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto word = [&](char c) { return letter(c) || digit(c) || c == '_'; };
  auto dotted = [&](std::size_t i) {  // a dotted operator at i
    return is(i, [](char c) { return c == '.'; }) && is(i + 1, [](char c) {
             return std::string_view("'*/\\^").find(c) != std::string::npos;
           });
  };
  // The end of a number literal that starts at i (after its sign), or i.
  auto number_end = [&](std::size_t i) {
    std::size_t j = i;
    while (is(j, digit)) ++j;
    bool const lead = j > i;
    if (is(j, [](char c) { return c == '.'; }) && !(lead && dotted(j))) {
      ++j;
      while (is(j, digit)) ++j;
    }
    if (j == i || (j == i + 1 && !lead && !is(i + 1, digit))) return i;
    if (is(j, [](char c) { return c == 'e' || c == 'E'; })) {
      std::size_t k = j + 1;
      if (is(k, [](char c) { return c == '+' || c == '-'; })) ++k;
      if (is(k, digit)) {
        while (is(k, digit)) ++k;
        j = k;
      }
    }
    return j;
  };
  for (std::size_t i = 0; i < text.size();) {
    char const c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    char const before = i == 0 ? ' ' : text[i - 1];
    bool const after_operand =
        word(before) || before == ')' || before == ']' || before == '}' || before == '\'';
    std::size_t const number = number_end(c == '+' || c == '-' ? i + 1 : i);
    if (c == '\'' && !after_operand) {  // a quoted text; after an operand, a transpose
      while (j < text.size() && (text[j] != '\'' || (j + 1 < text.size() && text[j + 1] == '\'')))
        j += text[j] == '\'' ? 2 : 1;
      j = std::min(j + 1, text.size());
    } else if ((c == '+' || c == '-') && (before == '^') && number > i + 1) {
      j = number;  // the signed exponent of a power
    } else if (c != '+' && c != '-' && number > i) {
      j = number;
    } else if (letter(c)) {
      while (is(j, word)) ++j;
      // nan(...) is one number
      if (j - i == 3 && (text.compare(i, 3, "nan") == 0 || text.compare(i, 3, "NaN") == 0) &&
          is(j, [](char d) { return d == '('; }))
        j = text.find(')', j) + 1;
    } else if (dotted(i) || (i + 1 < text.size() &&
                             std::string_view("== ~= <= >= && ||").find(text.substr(i, 2)) !=
                                 std::string::npos &&
                             text[i + 1] != ' ')) {
      j = i + 2;
    }
    out.emplace_back(i, j - i);
    i = j;
  }
  return out;
}

// Printed trees with one piece deleted, or one piece put in before a piece
// or at the end: each text either parses or has a diagnosis inside it, and
// parse_expr agrees. The place is never before the change, as every byte
// before it reads as it did in the valid text.
TEST(DiagnoseExpr, OneTokenDeletedOrInserted) {
  static std::vector<std::string> const inserts = {
      "(", ")",   "[", "]", "{", "}",  ",",  ";",  "'",   ".",   ":", "+", "*",
      "^", "end", "1", "x", "~", "\"", "!=", "''", "1 2", "'m'", "e", " "};
  d2test::TreeGen trees(20240607);
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i) {
    std::string const text = to_string(trees.expr(1 + i % 4));
    ASSERT_FALSE(diagnose_expr(text)) << text;
    auto pieces = tokens_of(text);
    pieces.emplace_back(text.size(), 0);  // the end, where a piece may be put
    for (auto const& [at, length] : pieces) {
      std::vector<std::string> damaged;
      if (length != 0) damaged.push_back(std::string(text).erase(at, length));
      damaged.push_back(std::string(text).insert(at, inserts[rng() % inserts.size()]));
      for (std::string const& t : damaged) {
        expect_agreement(t);
        if (parse_verdict(t) != "SyntaxError") continue;
        std::optional<SyntaxProblem> const p = diagnose_expr(t);
        ASSERT_TRUE(p);
        EXPECT_GE(p->offset, at) << t << "  from  " << text;
      }
    }
  }
}

}  // namespace
