// parse_expr: the shapes it builds, the texts it rejects and what it hands
// the node constructors and checks.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/queries.hpp>

#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "expr/node_samples.hpp"
#include "expr/shape.hpp"
#include "expr/text_gen.hpp"

namespace {

using namespace data2::core;
using d2test::shape;

struct Case {
  std::string text;
  std::string shape;
};

void expect_shapes(std::vector<Case> const& cases) {
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shape(parse_expr(c.text)), c.shape);
  }
}

// The SyntaxError message: component, key, and the text as read.
void expect_syntax_error(std::string const& text, std::string const& argument) {
  SCOPED_TRACE(text);
  std::string const copy = text;
  try {
    parse_expr(text);
    ADD_FAILURE() << "accepted";
  } catch (dorn::MessageException const& e) {
    EXPECT_EQ(e.component(), "tarvon:common:data2:core:expr");
    EXPECT_EQ(e.key(), "SyntaxError");
    ASSERT_EQ(e.arguments().size(), 1u);
    EXPECT_EQ(std::get<std::string>(e.arguments()[0]), argument);
  }
  EXPECT_EQ(text, copy);
}

TEST(ParseExpr, LiteralsAndKeywords) {
  expect_shapes({
      {"5", "#5"},
      {"5.", "#5."},
      {"5.25", "#5.25"},
      {".5", "#.5"},
      {"1e5", "#1e5"},
      {"1.5E-3", "#1.5E-3"},
      {"2e+7", "#2e+7"},
      {"Inf", "#Inf"},
      {"nan", "#nan"},
      {"INFINITY", "#INFINITY"},
      {"nan(ind)", "#nan(ind)"},
      {"NaN(1+2)", "#NaN(1+2)"},
      {"'it''s'", "'it's'"},
      {"''", "''"},
      {"''''", "'''"},
      {"'a\tb\\n c'", "'a\tb\\n c'"},
      {"end", "end"},
      {"End", "End"},
      {"e", "e"},
      {"E1", "E1"},
      {"x_1", "x_1"},
      {"x.end", "x.end"},
      {"x.endpoint", "x.endpoint"},
      {"x.inf", "x.inf"},
  });
}

TEST(ParseExpr, Containers) {
  expect_shapes({
      {"[1, 2; 3, 4]", "[#1 #2; #3 #4]"},
      {"[]", "[]"},
      {"[ ]", "[]"},
      {"[1;]", "[#1]"},
      {"[;]", "[]"},
      {"[1;;2]", "[#1; #2]"},
      {"[[1]]", "[[#1]]"},
      {"x()", "x()"},
      {"x", "x"},
      {"x(:, end)", "x(:, end)"},
      {"x(1:end)", "x((colon2 #1 end))"},
      {"a.b(2).c", "a.b(#2).c"},
      {"a . b", "a.b"},
      {"a.b.c2", "a.b.c2"},
      {"a.b (1)", "a.b(#1)"},
      {"a.b .c", "a.b.c"},
      {"a.b.*c", "(dotmul a.b c)"},
      {"a.b.'", "(dottrans a.b)"},
      {"a.b'", "(trans a.b)"},
      {"[a.b, c.d]", "[a.b c.d]"},
      {"f (1)", "f(#1)"},
      {"f(g(h))", "f(g(h))"},
      {"{1, 'm'}", "{#1 'm'}"},
      {"{x + 1, 'm/s'}", "{(add x #1) 'm/s'}"},
      {"{1, ' m/s '}", "{#1 'm/s '}"},
      {"{1,'\tm'}", "{#1 'm'}"},
      {"((a))", "a"},
  });
}

TEST(ParseExpr, Operators) {
  expect_shapes({
      // Dotted operators after a digit, thanks to the blank put before them.
      {"2.^x", "(dotpower #2 x)"},
      {"2.5.*x", "(dotmul #2.5 x)"},
      {"1./t", "(dotdiv #1 t)"},
      {"1.\\t", "(dotrdiv #1 t)"},
      {"1.'", "(dottrans #1)"},
      {"a.*b", "(dotmul a b)"},
      {"a.'", "(dottrans a)"},
      // Inside strings and nan payloads the blank is kept, also before a
      // closing quote and before a doubled one.
      {"'a1.*b'", "'a1 .*b'"},
      {"'x1.'", "'x1 .'"},
      {"'1.''a'", "'1 .'a'"},
      {"nan(1.*)", "#nan(1 .*)"},
      {"x2.'", "(dottrans x2)"},
      // Binding levels and associativity.
      {"-2^2", "(uminus (power #2 #2))"},
      {"2^-2", "(power #2 #-2)"},
      {"2^+1", "(power #2 #+1)"},
      {"2^-inf", "(power #2 #-inf)"},
      {"a^b^c", "(power (power a b) c)"},
      {"-a*b", "(mul (uminus a) b)"},
      {"a*-b", "(mul a (uminus b))"},
      {"a - -b", "(sub a (uminus b))"},
      {"-1", "(uminus #1)"},
      {"+1", "(uplus #1)"},
      {"-~a", "(uminus (not a))"},
      {"~-+a", "(not (uminus (uplus a)))"},
      {"a'.'", "(dottrans (trans a))"},
      {"a''", "(trans (trans a))"},
      {"a ' ", "(trans a)"},
      {"-a'", "(uminus (trans a))"},
      {"a^b'", "(power a (trans b))"},
      {"a'^b", "(power (trans a) b)"},
      {"a - b - c", "(sub (sub a b) c)"},
      {"a + b * c", "(add a (mul b c))"},
      {"a \\ b ./ c .\\ d / e", "(div (dotrdiv (dotdiv (rdiv a b) c) d) e)"},
      {"1:2:10", "(colon3 #1 #2 #10)"},
      {"a:b", "(colon2 a b)"},
      {"a:b:c:d", "(colon2 (colon3 a b c) d)"},
      {"a:b:c:d:e", "(colon2 (colon2 (colon3 a b c) d) e)"},
      {"(1:2):10", "(colon2 (colon2 #1 #2) #10)"},
      {"(a:b:c):d:e", "(colon3 (colon3 a b c) d e)"},
      {"a+1:b", "(colon2 (add a #1) b)"},
      {"a < b", "(lt a b)"},
      {"a <= b", "(le a b)"},
      {"a >= b", "(ge a b)"},
      {"a > b", "(gt a b)"},
      {"a == b", "(eq a b)"},
      {"a ~= b", "(ne a b)"},
      {"~a == b", "(eq (not a) b)"},
      {"a & b", "(and a b)"},
      {"a | b", "(or a b)"},
      {"a && b", "(andand a b)"},
      {"a || b", "(oror a b)"},
      {"a&&b||c&d|e", "(oror (andand a b) (or (and c d) e))"},
      {"a < b == c", "(eq (lt a b) c)"},
      {"a:b < c", "(lt (colon2 a b) c)"},
  });
}

TEST(ParseExpr, WhitespaceIsTheSixAsciiBlanks) {
  expect_shapes({
      {" \t\n\v\f\ra\t+\n1\r\n\t ", "(add a #1)"},
      {"a \n", "a"},
      {"x\v(\f1\r)", "x(#1)"},
  });
  // Bytes above 127 are neither blanks nor letters.
  for (std::string bad : {"\xa0"
                          "1",
                          "1\xa0", "\xc3\xa9", "a\xc3\xa9", "1 +\x85 2"})
    expect_syntax_error(bad, bad);
}

TEST(ParseExpr, RejectsMalformedText) {
  for (std::string bad :
       {"",          "   ",     "1 2",     "[1 2]",     "x(,1)",   "'abc",     "{1, ''}",
        "{1, '  '}", "{1 'm'}", "{1, 'm'", "info",      "Nancy",   "endpoint", "end.x",
        "nan(",      "2^-x",    "a < = b", "a = b",     "a ~ = b", "a & & b",  "1e",
        "(",         ")",       "(a",      "a)",        "[1,]",    "[1",       "x(1",
        "x(:+1)",    "a..b",    "a.",      ".",         "a +",     "+",        "a ^ ~b",
        "a.1",       "1.b",     "a'b'",    "[1, 2;; 3", "{, 'm'}", "a b",      "x.(1)"})
    expect_syntax_error(bad, bad);
}

// A NUL is no blank, letter, digit or token, inside the text as after it.
TEST(ParseExpr, NulInsideTheTextIsNoToken) {
  using namespace std::string_literals;
  for (std::string bad : {"\0"s, "a\0"s, "a\0b"s, "1\0"s, "1e\0"s, "1.\0"s, "a +\0 b"s, "x(\0)"s,
                          "f(1,\0 2)"s, "[1\0]"s})
    expect_syntax_error(bad, bad);
}

TEST(ParseExpr, SyntaxErrorNamesTheSpacedText) {
  expect_syntax_error("2.^ ", "2 .^ ");
  expect_syntax_error("(1.*", "(1 .*");
}

TEST(ParseExpr, ChecksOfOtherLibrariesPassThrough) {
  // The unit check's own error, about the unit text as the spaced text has it.
  struct UnitCase {
    std::string text;
    std::string unit;
  };
  std::vector<UnitCase> const cases = {
      {"{1, ' m/'}", "m/"},        // without its leading blanks
      {"{1, 'm2.^2'}", "m2 .^2"},  // with a blank after the digit
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_expr(c.text);
      ADD_FAILURE() << "accepted";
    } catch (units2::core::UnitSyntaxError const& e) {
      ASSERT_FALSE(e.arguments().empty());
      EXPECT_EQ(std::get<std::string>(e.arguments()[0]), c.unit);
    }
  }
}

// Names, numbers and unit texts of one length that agree in their first,
// middle and last bytes, read one after the other, each keep their own text.
TEST(ParseExpr, TextsAlikeAtTheirEndsAndMiddleStayApart) {
  std::vector<std::string> texts;
  for (std::size_t n = 4; n <= 24; ++n) {
    std::string name(n, 'b'), number(n, '2');
    for (std::size_t k = 1; k + 1 < n; ++k) {
      if (k == n / 2) continue;
      std::string other_name = name, other_number = number;
      other_name[k] = 'q';
      other_number[k] = '7';
      texts.insert(texts.end(), {name, other_name, number, other_number});
    }
  }
  texts.insert(texts.end(), {"{1, 'kg*m*s'}", "{1, 'kg/m*s'}", "{1, 'kg*m*s'}"});
  for (int round = 0; round < 2; ++round) {
    for (auto const& t : texts) {
      SCOPED_TRACE(t);
      EXPECT_EQ(to_string(parse_expr(t)), t);
    }
  }
  Expr const pair = parse_expr("bqbbb + bbbqb");
  EXPECT_EQ(to_string(pair), "bqbbb + bbbqb");
}

TEST(ParseExpr, EntriesWithAndWithoutArgumentLists) {
  Expr const plain = parse_expr("x");
  Expr const called = parse_expr("x()");
  auto const& a = get<VarExpr>(plain).entries().front().arguments();
  auto const& b = get<VarExpr>(called).entries().front().arguments();
  EXPECT_FALSE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(b->empty());
  EXPECT_NE(plain, called);
}

TEST(ParseExpr, MatrixReceivesEmptyRowsAndDropsThem) {
  Expr const m = parse_expr("[1;]");
  ASSERT_EQ(get<MatrixExpr>(m).rows().size(), 1u);
  EXPECT_EQ(m, Expr(MatrixExpr(Row(d2test::n("1")))));
  EXPECT_EQ(parse_expr("[;]"), Expr(MatrixExpr(Expressions<Row>())));
}

TEST(ParseExpr, BuildsEqualTreesToTheConstructors) {
  using namespace d2test;
  Arguments args;
  args.push_back(Argument(Colon()));
  args.push_back(Argument(endx()));
  EXPECT_EQ(parse_expr("x(:, end)"), call("x", args));
  EXPECT_EQ(parse_expr("{x + 1, 'm/s'}"), unitbind(bin(op::ADD, var("x"), n("1")), "m/s"));
  EXPECT_EQ(parse_expr("'it''s'"), s("it's"));
}

// A parse that fails part-way, with operands of unfinished nodes pending,
// must leave nothing behind for the next parse on the same thread.
TEST(ParseExpr, FailureMidwayLeavesNoTraceForTheNextParse) {
  std::string const ref = "f(a + 1, :, [2, 3; x.y]) * -b' + {c, 'm'}";
  Expr const expected = parse_expr(ref);
  std::string const printed = to_string(expected);
  std::string const deep = "g(" + std::string(max_parse_depth + 5, '(') + "1";
  struct Failing {
    std::string text;
    bool syntax;  // SyntaxError; otherwise another library's check
  };
  std::vector<Failing> const cases = {
      {"f(1, [2, 3; 4 +", true},
      {"a + b * (c - [1, 2; f(x,", true},
      {"{1 + x, 'm'", true},
      {"f(1, [2, {3, ' m/'}])", false},
      {"-(-(-(a + [1, {b, ' kg/'}])))", false},
      {deep, true},
      {"a.b(1, 2, 3).c(:, end) + ", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_expr(c.text);
      ADD_FAILURE() << "accepted";
    } catch (dorn::MessageException const& e) {
      EXPECT_EQ(e.key() == "SyntaxError", c.syntax);
    }
    Expr const again = parse_expr(ref);
    EXPECT_EQ(again, expected);
    EXPECT_EQ(hash_value(again), hash_value(expected));
    EXPECT_EQ(to_string(again), printed);
  }
}

// Over grammar-directed texts, well formed and damaged: each either parses,
// and then its printed form reads back as the same tree and prints the same,
// or is refused with a message; nothing else escapes. Texts with quotes skip
// the round trip, as the dotted-operator spacing may rewrite what is inside.
TEST(ParseExpr, GeneratedTextsReadBackOrAreRefused) {
  d2test::TextGen gen(20251101);
  int accepted = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string const text = gen.text();
    SCOPED_TRACE(text);
    Expr e;
    try {
      e = parse_expr(text);
    } catch (dorn::MessageException const&) {
      ++refused;
      continue;
    }
    ++accepted;
    if (text.find('\'') != std::string::npos) continue;
    std::string const printed = to_string(e);
    Expr back;
    ASSERT_NO_THROW(back = parse_expr(printed)) << printed;
    ASSERT_EQ(back, e) << printed;
    ASSERT_EQ(hash_value(back), hash_value(e)) << printed;
    ASSERT_EQ(to_string(back), printed);
  }
  // Both sides of the reader get their share.
  EXPECT_GT(accepted, 5000);
  EXPECT_GT(refused, 5000);
}

// Brackets of every kind nest up to the limit and no deeper; text nested far
// deeper is a syntax error, never an exhausted stack.
TEST(ParseExpr, NestingLimit) {
  struct Bracket {
    std::string open, close;
  };
  std::vector<Bracket> const kinds = {{"(", ")"},  {"[", "]"},       {"{", ", 'm'}"},
                                      {"f(", ")"}, {"a.b(1, ", ")"}, {"-(", ")'"}};
  auto nested = [](Bracket const& b, std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += b.open;
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) text += b.close;
    return text;
  };
  for (auto const& b : kinds) {
    SCOPED_TRACE(b.open);
    EXPECT_NO_THROW(parse_expr(nested(b, max_parse_depth)));
    std::string const over = nested(b, max_parse_depth + 1);
    expect_syntax_error(over, over);
    // Unclosed, as hostile text would be.
    std::string open;
    for (std::size_t i = 0; i < 100000; ++i) open += b.open;
    open += "1";
    expect_syntax_error(open, open);
  }
  // Kinds mixed count alike.
  std::string mixed;
  for (std::size_t i = 0; i < max_parse_depth / 4; ++i) mixed += "([{f(";
  mixed += "1";
  for (std::size_t i = 0; i < max_parse_depth / 4; ++i) mixed += "), 'm'}])";
  EXPECT_NO_THROW(parse_expr(mixed));
  std::string const over = "(" + mixed + ")";
  expect_syntax_error(over, over);
}

// Follows operand 0 down through nodes of operator id; returns how many there
// were and the node below them.
std::size_t spine(Expr const& e, op::Id id, Expr const** below) {
  std::size_t n = 0;
  Expr const* x = &e;
  for (auto const* o = get_if<OpExpr>(x); o && o->id() == id; o = get_if<OpExpr>(x)) {
    x = &o->operands()[0];
    ++n;
  }
  *below = x;
  return n;
}

std::string repeat(std::string const& s, std::size_t k) {
  std::string r;
  r.reserve(s.size() * k);
  for (std::size_t i = 0; i < k; ++i) r += s;
  return r;
}

// Chains of operators are bounded by memory only, not by the nesting limit.
TEST(ParseExpr, LongChains) {
  struct Chain {
    std::string text;
    op::Id id;           // the operator along operand 0
    std::size_t length;  // nodes of it
    std::string leaf;    // the shape below them
    std::string right;   // the shape of every other operand, if any
  };
  std::size_t const m = 1000000, k = 100000;
  std::vector<Chain> const chains = {
      {"1" + repeat("+1", m - 1), op::ADD, m - 1, "#1", "#1"},
      {"x" + repeat(" - y", k), op::SUB, k, "x", "y"},
      {"a" + repeat("^b", k), op::POWER, k, "a", "b"},
      {"a" + repeat("&&b", k), op::ANDAND, k, "a", "b"},
      {repeat("-", k) + "1", op::UMINUS, k, "#1", ""},
      {repeat("~", k) + "x(1)", op::NOT, k, "x(#1)", ""},
      {"a" + repeat("'", k), op::TRANS, k, "a", ""},
      {"[1]" + repeat(".'", k), op::DOTTRANS, k, "[#1]", ""},
      // The leading pair of a range chain folds into one three-part range.
      {"1" + repeat(":2", k), op::COLON2, k - 2, "(colon3 #1 #2 #2)", "#2"},
  };
  for (auto const& c : chains) {
    SCOPED_TRACE(c.text.substr(0, 12));
    Expr e = parse_expr(c.text);
    Expr const* below = nullptr;
    EXPECT_EQ(spine(e, c.id, &below), c.length);
    EXPECT_EQ(shape(*below), c.leaf);
    if (!c.right.empty()) {
      std::size_t others = 0;
      for (auto const* o = get_if<OpExpr>(&e); o && o->id() == c.id;
           o = get_if<OpExpr>(&o->operands()[0]))
        others += shape(o->operands()[1]) == c.right;
      EXPECT_EQ(others, c.length);
    }
    // Printed, read back and dropped whole: no walk nests a level deeper per node.
    std::string const printed = to_string(e);
    if (c.id == op::COLON2) {
      // Each range of the chain is written in brackets around the one before
      // it, so the text nests beyond the bracket limit and is refused.
      EXPECT_EQ(printed.find(std::string(max_parse_depth + 1, '(')), 0u);
      EXPECT_THROW(parse_expr(printed), dorn::MessageException);
      continue;
    }
    Expr const back = parse_expr(printed);
    EXPECT_EQ(back, e);
    EXPECT_EQ(hash_value(back), hash_value(e));
    EXPECT_EQ(to_string(back), printed);
  }
  // A run of prefixes before an operand that binds tighter than they do, and
  // one under a binary operator, apply to that operand as a whole.
  Expr mixed = parse_expr(repeat("-+", k) + "a^2 * b");
  ASSERT_NE(get_if<OpExpr>(&mixed), nullptr);
  EXPECT_EQ(get<OpExpr>(mixed).id(), op::MUL);
  Expr left = get<OpExpr>(mixed).operands()[0];
  mixed = Expr();
  Expr const* below = nullptr;
  std::size_t n = 0;
  for (Expr const* x = &left; auto const* o = get_if<OpExpr>(x); x = &o->operands()[0]) {
    if (o->id() != (n % 2 ? op::UPLUS : op::UMINUS)) break;
    ++n;
    below = &o->operands()[0];
  }
  EXPECT_EQ(n, 2 * k);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(shape(*below), "(power a #2)");
}

// Text that fails after a long chain is a syntax error like any other; the
// parser then drops the chain it built.
TEST(ParseExpr, LongChainThenError) {
  for (std::string tail : {")", " 2", "+", "]"}) {
    std::string const text = "1" + repeat("+1", 1000000) + tail;
    SCOPED_TRACE(tail);
    expect_syntax_error(text, text);
  }
  std::string const prefixes = repeat("-", 1000000) + "(";
  expect_syntax_error(prefixes, prefixes);
}

// Wide text is not deep: long flat lists parse.
TEST(ParseExpr, WideTextParses) {
  std::size_t const n = 100000;
  std::string const list = "1" + repeat(", 1", n - 1);
  Expr const row = parse_expr("[" + list + "]");
  EXPECT_EQ(get<MatrixExpr>(row).rows().front().exprs().size(), n);
  Expr const rows = parse_expr("[" + repeat("1;", n) + "]");
  EXPECT_EQ(get<MatrixExpr>(rows).rows().size(), n);
  Expr const call = parse_expr("f(" + list + ", :)");
  EXPECT_EQ(get<VarExpr>(call).entries().front().arguments()->size(), n + 1);
  Expr const dotted = parse_expr("a" + repeat(".b(1)", n));
  EXPECT_EQ(get<VarExpr>(dotted).entries().size(), n + 1);
}

}  // namespace

namespace {

// Trees at the depth limit survive every walk on a thread with 1 MiB of stack:
// hash, compare, equality, fingerprint, strip, printing, queries and
// destruction. (They are parsed on the main thread.)
struct Deep {
  std::vector<Expr> trees;
  std::vector<std::string> failures;
};

std::vector<std::string> deep_texts() {
  std::size_t const d = max_parse_depth - 1;
  auto repeat = [](std::string const& s, std::size_t k) {
    std::string r;
    for (std::size_t i = 0; i < k; ++i) r += s;
    return r;
  };
  return {
      "1" + repeat("+1", d),
      repeat("-", d) + "1",
      repeat("[", d - 1) + "1" + repeat("]", d - 1),
      repeat("f(", d - 1) + "1" + repeat(")", d - 1),
      repeat("{", d - 1) + "1" + repeat(", 'm'}", d - 1),
      repeat("a^(", d / 2) + "1" + repeat(")", d / 2),
      "a" + repeat("'", d),
  };
}

// Optimised builds get the 1 MiB; unoptimised frames and AddressSanitizer's
// red zones take several times the room, so those builds get 8 MiB.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define D2_PADDED_FRAMES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define D2_PADDED_FRAMES 1
#endif
#ifdef D2_PADDED_FRAMES
constexpr std::size_t kSmallStack = 8u << 20;
#else
constexpr std::size_t kSmallStack = 1u << 20;
#endif

void* deep_walks(void* arg) {
  auto* deep = static_cast<Deep*>(arg);
  for (Expr& a : deep->trees) {
    try {
      Expr b = a;
      strip_annotation_inplace(b);
      std::string bytes;
      Sink sink = [&bytes](char const* p, unsigned long k) { bytes.append(p, k); };
      incorporate_data(sink, a);
      IdSet ids;
      UsedIds()(a, ids);
      (void)contains_dot_referencing(a);
      std::string const text = to_string(a);
      bool const ok = hash_value(a) == hash_value(b) && compare(a, b) == 0 && a == b &&
                      equal_ignore_annotation(a, b) && !bytes.empty() && !text.empty();
      if (!ok) deep->failures.push_back(text.substr(0, 20));
    } catch (std::exception const& e) {
      deep->failures.push_back(e.what());
    }
    a = Expr();  // the last holder releases the deep tree on this thread
  }
  return nullptr;
}

TEST(ParseExpr, DeepTreesOnASmallStack) {
  Deep deep;
  for (auto const& t : deep_texts()) deep.trees.push_back(parse_expr(t));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t th;
  ASSERT_EQ(pthread_create(&th, &attr, &deep_walks, &deep), 0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(deep.failures.empty()) << deep.failures.front();
}

}  // namespace
