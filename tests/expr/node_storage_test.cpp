// Parsed trees live in the reader's own node storage, and a tree whose parts
// nothing else holds goes back at once, without a walk. These cases keep a
// part past the root, change a tree in place, or give it parts that live
// elsewhere (long texts, long lists, a tree larger than a chunk), where the
// tree must come down the usual way. A part freed too early is a use after
// free and a part left behind a leak, which the sanitized runs report; the
// storage a thread took must be back once the thread and its trees are gone.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace data2::core;

std::string sum_of(int terms) {
  std::string s = "x";
  for (int i = 1; i < terms; ++i) s += " + x" + std::to_string(i % 7);
  return s;
}

std::string long_row(int n) {
  std::string s = "[1";
  for (int i = 1; i < n; ++i) s += ", " + std::to_string(i);
  return s + "]";
}

struct Kept {
  char const* name;
  std::string text;
  std::function<Expr(Expr const&)> part;  // a part of the tree, kept past it
};

Expr operand(Expr const& e, std::size_t i) { return get<OpExpr>(e).operands()[i]; }

std::vector<Kept> const& kept_parts() {
  static std::vector<Kept> const cases = {
      {"operand", "a + b * c", [](Expr const& e) { return operand(e, 1); }},
      {"argument", "f(1, x + 2).g",
       [](Expr const& e) { return get<Expr>((*get<VarExpr>(e).entries()[0].arguments())[1]); }},
      {"entry", "a.b(1).c",
       [](Expr const& e) { return Expr(VarExpr(get<VarExpr>(e).entries()[1])); }},
      {"row", "[1, x; 2, y + 1]",
       [](Expr const& e) { return Expr(MatrixExpr(get<MatrixExpr>(e).rows()[1])); }},
      {"bound expression", "{x + 1, 'm'}",
       [](Expr const& e) { return get<UnitBindExpr>(e).expr(); }},
      {"string", "'it''s' + 1", [](Expr const& e) { return operand(e, 0); }},
      {"whole tree", "-(a' * b)", [](Expr const& e) { return e; }},
  };
  return cases;
}

TEST(NodeStorage, APartOutlivesItsTree) {
  for (Kept const& c : kept_parts()) {
    Expr part;
    std::string text;
    {
      Expr const tree = parse_expr(c.text);
      part = c.part(tree);
      text = to_string(part);
    }
    EXPECT_EQ(to_string(part), text) << c.name;
    EXPECT_EQ(part, parse_expr(text)) << c.name;
  }
}

// The root goes on another thread, while this one keeps the part.
TEST(NodeStorage, APartOutlivesItsTreeReleasedElsewhere) {
  for (Kept const& c : kept_parts()) {
    Expr tree = parse_expr(c.text);
    Expr const part = c.part(tree);
    std::string const text = to_string(part);
    std::thread([t = std::move(tree)]() mutable { t = Expr(); }).join();
    EXPECT_EQ(to_string(part), text) << c.name;
  }
}

// The root may gain holders of its own; a part kept past every one of them
// keeps its storage, whichever of them goes last.
TEST(NodeStorage, APartOutlivesEveryCopyOfItsRoot) {
  for (Kept const& c : kept_parts()) {
    for (bool const copy_last : {false, true}) {
      std::optional<Expr> tree = parse_expr(c.text);
      std::optional<Expr> copy = *tree;
      Expr const part = c.part(*tree);
      std::string const text = to_string(part);
      (copy_last ? tree : copy).reset();
      (copy_last ? copy : tree).reset();
      Expr const fresh = parse_expr("q * (r + 1)");
      EXPECT_EQ(to_string(part), text) << c.name;
    }
  }
}

// A strip rewrites the records it holds alone in place, and may give them
// parts of its own making, which the tree's release must then free.
TEST(NodeStorage, ATreeChangedInPlace) {
  for (std::string const text :
       {"{x, 'm'}", "{x + 1, 'm'}", "{f(a.b(2)), 'kg'}", "a.b(x, :)", "[x; y]"}) {
    Expr e = parse_expr(text);
    strip_annotation_inplace(e);
    EXPECT_TRUE(equal_ignore_annotation(e, parse_expr(text))) << text;
    EXPECT_EQ(to_string(e), to_string(parse_expr(text))) << text;
  }
}

// Parts the node storage does not hold: a text too long for its string, a
// list too long for a chunk's share, a tree larger than a chunk.
TEST(NodeStorage, TreesWithPartsElsewhere) {
  std::string const long_text = "'" + std::string(100, 'q') + "'";
  for (std::string const& text :
       {long_text + " + x", "y .* " + long_row(400), "{" + long_row(300) + ", 'm'}", sum_of(4000),
        "f(" + sum_of(2000) + ", " + long_text + ")"}) {
    Expr const e = parse_expr(text);
    EXPECT_EQ(parse_expr(to_string(e)), e) << text.substr(0, 40);
  }
}

// A tree that goes on its thread while it is the last that thread made gives
// its storage back for the next parse; trees made after it and kept must
// keep theirs, whatever the order in which the trees go.
TEST(NodeStorage, TreesGoInAnyOrderAroundNewParses) {
  std::vector<std::string> const texts = {"a + b * c", "f(1, x + 2).g", "{x + 1, 'm'}",
                                          "[1, x; 2, y + 1]"};
  std::vector<std::vector<int>> const orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (std::vector<int> const& order : orders) {
    std::vector<std::optional<Expr>> trees;
    for (std::string const& t : texts) trees.emplace_back(parse_expr(t));
    for (int const gone : order) {
      trees[gone].reset();
      Expr const fresh = parse_expr("q * (r + 1)");
      for (std::size_t k = 0; k < trees.size(); ++k) {
        if (trees[k]) {
          EXPECT_EQ(to_string(*trees[k]), to_string(parse_expr(texts[k]))) << texts[k];
        }
      }
      EXPECT_EQ(fresh, parse_expr("q * (r + 1)"));
    }
  }
}

// All a thread took goes back once it has ended and its trees are gone, the
// trees it handed to others included.
TEST(NodeStorage, AThreadsStorageGoesBack) {
  std::size_t const before = detail::node_range_bytes();
  std::vector<Expr> handed;
  std::thread([&] {
    std::vector<Expr> trees;
    for (int round = 0; round < 200; ++round) {
      for (Kept const& c : kept_parts()) {
        Expr const tree = parse_expr(c.text);
        if (round % 50 == 0) handed.push_back(c.part(tree));
        if (round % 7 == 0) trees.push_back(tree);
      }
    }
    trees.push_back(parse_expr(sum_of(4000)));
    trees.push_back(parse_expr("y .* " + long_row(400)));
  }).join();
  EXPECT_GT(detail::node_range_bytes(), before);  // the parts handed over hold theirs
  handed.clear();
  EXPECT_EQ(detail::node_range_bytes(), before);
}

// A plain name's one-entry list is made once and shared by every tree of
// every thread, which only read it: its count does not move.
TEST(NodeStorage, APlainNamesListIsSharedAndKept) {
  auto const list_of = [](Expr const& e) { return get<VarExpr>(e).entries(); };
  Expressions1<VarEntry> theirs = list_of(parse_expr("plain_name_of_this_test"));
  std::thread([&] { theirs = list_of(parse_expr("plain_name_of_this_test")); }).join();
  Expr const mine = parse_expr("plain_name_of_this_test");
  EXPECT_EQ(list_of(mine).begin(), theirs.begin());
  long const count = theirs.use_count();
  {
    Expressions1<VarEntry> const copy = theirs;
    EXPECT_EQ(theirs.use_count(), count);
  }
  theirs = list_of(parse_expr("another_name"));
  EXPECT_EQ(list_of(mine).use_count(), count);
  EXPECT_EQ(to_string(mine), "plain_name_of_this_test");
}

}  // namespace
