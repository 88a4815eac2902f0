#include <gtest/gtest.h>
#include <data2/core/relatable.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A type with its own equality and a compare that can answer "unordered" (3).
struct Item : dorn::Relatable<Item, dorn::NativeEquality> {
  int rank;
  explicit Item(int r) : rank(r) {}
  friend std::uint8_t compare(Item const& a, Item const& b) {
    if (a.rank < 0 || b.rank < 0) return a.rank == b.rank ? 0 : 3;
    return a.rank < b.rank ? 1 : (a.rank > b.rank ? 2 : 0);
  }
  // Deliberately not compare-based, to show that native equality is kept.
  friend bool operator==(Item const& a, Item const& b) { return a.rank % 10 == b.rank % 10; }
};

struct Empty : dorn::TupleWrapper<Empty> {};

struct Pair : dorn::TupleWrapper<Pair, int, Item> {
  using TupleWrapper::TupleWrapper;
};

TEST(Relatable, OperatorsFollowCompare) {
  struct Case {
    int a, b;
    bool lt, le, gt, ge;
  };
  std::vector<Case> const cases{
      {1, 2, true, true, false, false},
      {2, 1, false, false, true, true},
      {2, 2, false, true, false, true},
      // Unordered: both <= and >=, neither < nor >.
      {-1, 2, false, true, false, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    Item a(c.a), b(c.b);
    EXPECT_EQ(a < b, c.lt);
    EXPECT_EQ(a <= b, c.le);
    EXPECT_EQ(a > b, c.gt);
    EXPECT_EQ(a >= b, c.ge);
  }
  EXPECT_TRUE(Item(3) == Item(13));  // its own equality, not compare's
}

TEST(TupleWrapper, MembersCompareInOrder) {
  EXPECT_EQ(compare(Empty(), Empty()), 0);
  EXPECT_TRUE(Empty() == Empty());
  EXPECT_FALSE(Empty() < Empty());

  struct Case {
    int a0, a1, b0, b1;
    std::uint8_t expected;
  };
  std::vector<Case> const cases{
      {1, 5, 1, 5, 0},  {1, 9, 2, 0, 1},  {2, 0, 1, 9, 2},
      {1, 3, 1, 4, 1},  {1, -1, 1, 4, 3},  // an unordered member decides and is passed up
      {0, -1, 1, 4, 1},                    // an earlier member decides first
  };
  for (auto const& c : cases) {
    Pair a(c.a0, Item(c.a1)), b(c.b0, Item(c.b1));
    EXPECT_EQ(compare(a, b), c.expected) << c.a0 << "," << c.a1 << " vs " << c.b0 << "," << c.b1;
    // Equality of a tuple record comes from compare, not from members' ==.
    EXPECT_EQ(a == b, c.expected == 0);
  }
  EXPECT_FALSE(Pair(1, Item(3)) == Pair(1, Item(13)));
  EXPECT_EQ(Pair(4, Item(2)).get<0>(), 4);
}

}  // namespace
