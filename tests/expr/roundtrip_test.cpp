// Printing then parsing gives the tree back, over seeded random trees of the
// shapes parse_expr can build: no concrete values, signed numbers only as the
// exponent of "^" or ".^", first names that the keyword and number rules
// leave whole, and no text that the reader's dotted-operator spacing changes.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "expr/node_samples.hpp"
#include "expr/shape.hpp"
#include "expr/tree_gen.hpp"

namespace {

using namespace data2::core;
using namespace d2test;

TEST(RoundTrip, PrintedTreesReadBackEqual) {
  TreeGen gen(20240607);
  for (int i = 0; i < 4000; ++i) {
    Expr const tree = gen.expr(1 + i % 5);
    std::string const text = to_string(tree);
    SCOPED_TRACE(text + "   " + shape(tree));
    Expr back;
    ASSERT_NO_THROW(back = parse_expr(text));
    ASSERT_EQ(shape(back), shape(tree));
    ASSERT_EQ(back, tree);
    ASSERT_EQ(hash_value(back), hash_value(tree));
    ASSERT_EQ(to_string(back), text);
  }
}

// The texts a person writes come back in one canonical spelling.
TEST(RoundTrip, CanonicalText) {
  struct Case {
    std::string in, out;
  };
  std::vector<Case> const cases = {
      {"a+b*c", "a + b * c"},
      {"(a+b)*c", "(a + b) * c"},
      {"((a))", "a"},
      {"a-(b-c)", "a - (b - c)"},
      {"(a-b)-c", "a - b - c"},
      {"2.^x", "2.^x"},
      {"f( 1 ,: )", "f(1, :)"},
      {"[1,2;3]", "[1, 2; 3]"},
      {"{x , '  m'}", "{x, 'm'}"},
      {"a ' ", "a'"},
      {"-(2^2)", "-2^2"},
      {"(-2)^2", "(-2)^2"},
      {"1:(2:3)", "1:(2:3)"},
  };
  for (auto const& c : cases) EXPECT_EQ(to_string(parse_expr(c.in)), c.out) << c.in;
}

}  // namespace
