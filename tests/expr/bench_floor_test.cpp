// The parser benchmark's floor must read the same corpora as the library, or
// its figure would flatter it, and its trees must hold what it read.
#include <gtest/gtest.h>

#include <string>

#include "parse_floor.hpp"
#include "parser_corpus.hpp"

namespace {

using Floor = d2bench::FloorParser;

TEST(BenchFloor, ReadsEveryCorpusText) {
  Floor floor;
  for (auto const& texts : {d2bench::parameter_corpus(4000), d2bench::arithmetic_corpus(4000)})
    for (std::string const& t : texts) EXPECT_TRUE(floor.parse(t)) << t;
  for (auto const& c : d2bench::construct_corpora())
    for (std::string const& t : c.texts) EXPECT_TRUE(floor.parse(t)) << c.name << ": " << t;
}

// A fresh floor's arena grows while the arguments are read: the call must
// still get them.
TEST(BenchFloor, CallKeepsItsArguments) {
  Floor floor;
  ASSERT_TRUE(floor.parse("f(1, 2)"));
  auto const& n = floor.nodes();
  ASSERT_EQ(n.size(), 4u);
  EXPECT_EQ(n[1].kind, Floor::CALL);
  ASSERT_EQ(n[1].first, 2u);
  EXPECT_EQ(std::string(n[2].text, n[2].length), "1");
  ASSERT_EQ(n[2].next, 3u);
  EXPECT_EQ(std::string(n[3].text, n[3].length), "2");
}

}  // namespace
