// UsedIds and contains_dot_referencing over parsed trees.
#include <data2/core/parser.hpp>
#include <data2/core/queries.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "expr/node_samples.hpp"

namespace {

using namespace data2::core;

// Turns the ids into plain strings in a sorted set, so the comparison does not depend on the order
// in which IdSet yields them.
std::set<std::string> names(IdSet const& ids) {
  std::set<std::string> r;
  for (auto const& id : ids) r.insert(id.str());
  return r;
}

TEST(Queries, UsedIdsAndDotReferencing) {
  struct Case {
    std::string text;
    std::set<std::string> ids;
    bool dotted;
  };
  // Only the first name of a dotted reference counts as used, but the arguments of later entries
  // are searched too: "a.b(c + d.e, :)" yields a, c and d, not b or e. A reference with several
  // entries sets dotted at any depth, while dots in strings or in operators such as ".*" do not.
  std::vector<Case> const cases = {
      {"1", {}, false},
      {"'x.y'", {}, false},
      {"end", {}, false},
      {"x", {"x"}, false},
      {"x.y.z", {"x"}, true},
      {"f(g(h))", {"f", "g", "h"}, false},
      {"f(:)", {"f"}, false},
      {"{p * q, 'm'}", {"p", "q"}, false},
      {"[a, b; c]", {"a", "b", "c"}, false},
      {"a.b(c + d.e, :)", {"a", "c", "d"}, true},
      {"x(y.z)", {"x", "y"}, true},
      {"x(1).y", {"x"}, true},
      {"a .* b", {"a", "b"}, false},
      {"a.'", {"a"}, false},
      {"-[1, {k.m, 's'}]'", {"k"}, true},
      {"f(1, g(2, h.i))", {"f", "g", "h"}, true},
      {"a.b(c.d)", {"a", "c"}, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    Expr const e = parse_expr(c.text);
    // The set must be new for each case, because UsedIds adds to it without clearing it.
    IdSet ids;
    UsedIds()(e, ids);
    EXPECT_EQ(names(ids), c.ids);
    EXPECT_EQ(contains_dot_referencing(e), c.dotted);
  }
}

TEST(Queries, ConcreteValueHasNoNames) {
  Expr const e = d2test::dbl({1.5}, "m");
  IdSet ids;
  UsedIds()(e, ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(contains_dot_referencing(e));
}

TEST(Queries, UsedIdsAddsToWhatTheSetHolds) {
  IdSet ids;
  UsedIds const used;
  used(parse_expr("a + b"), ids);
  // b occurs in both expressions and must appear once in the merged set.
  used(parse_expr("b * c"), ids);
  EXPECT_EQ(names(ids), (std::set<std::string>{"a", "b", "c"}));
}

TEST(Queries, ForgedIndexIsAnInvalidVisit) {
  Expr e = parse_expr("f(x)");
  data2::core::detail::TestPeer::set_index(e, 9);
  IdSet ids;
  try {
    UsedIds()(e, ids);
    ADD_FAILURE();
  } catch (std::logic_error const& x) {
    EXPECT_STREQ(x.what(), "invalid visit");
  }
  // The throw must come before anything is inserted, so a failed query leaves the caller's set as
  // it was.
  EXPECT_TRUE(ids.empty());
  EXPECT_THROW(contains_dot_referencing(e), std::logic_error);
  // Puts the index of the held reference back before e is destroyed.
  data2::core::detail::TestPeer::set_index(e, 4);
}

}  // namespace
