#include <gtest/gtest.h>
#include <data2/core/shared_vector.hpp>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/counted.hpp"

namespace {

using d2test::Counted;
using d2test::Counters;

template <class V>
std::vector<std::int64_t> values(V const& v) {
  std::vector<std::int64_t> out;
  for (auto const& e : v) out.push_back(e.value());
  return out;
}

// Typed over an 8-byte and a 40-byte element: every live instance is released
// by the end of each test.
template <class E>
class SharedVectorElements : public ::testing::Test {
 protected:
  using V = dorn::SharedVector<E>;
  void SetUp() override {
    live_before_ = Counters::live;
    Counters::reset_tallies();
  }
  void TearDown() override { EXPECT_EQ(Counters::live, live_before_) << "leaked elements"; }

  // 0, 1, 2, 3 in a private block with room for one more element.
  static V four() {
    V v;
    for (std::int64_t i = 0; i < 4; ++i) v.push_back(E(i));
    return v;
  }

  long live_before_ = 0;
};

using ElementTypes = ::testing::Types<Counted<8>, Counted<40>>;
TYPED_TEST_SUITE(SharedVectorElements, ElementTypes);

// Each change made on a private block and on a block shared with another
// holder: the resulting elements, the element copies it makes (no stray copy),
// the position it returns, and that the other holder sees nothing of it.
TYPED_TEST(SharedVectorElements, ChangesCopyOnlyWhatTheyMust) {
  using E = TypeParam;
  using V = typename TestFixture::V;
  using P = E const*;
  std::vector<std::int64_t> const original{0, 1, 2, 3};

  struct Case {
    std::string name;
    bool shared;
    // Runs the change; returns the position it gave back as an index, or -1.
    std::function<long(V&)> change;
    std::vector<std::int64_t> expected;
    long copies;
  };
  E const x(9);
  V const three{E(7), E(8), E(9)};
  auto pos = [](V const& v, P p) { return static_cast<long>(p - v.begin()); };
  std::vector<Case> const cases{
      {"push_back copy",
       false,
       [&](V& v) {
         v.push_back(x);
         return -1L;
       },
       {0, 1, 2, 3, 9},
       1},
      {"push_back copy",
       true,
       [&](V& v) {
         v.push_back(x);
         return -1L;
       },
       {0, 1, 2, 3, 9},
       5},
      {"push_back move",
       false,
       [&](V& v) {
         v.push_back(E(9));
         return -1L;
       },
       {0, 1, 2, 3, 9},
       0},
      {"push_back move",
       true,
       [&](V& v) {
         v.push_back(E(9));
         return -1L;
       },
       {0, 1, 2, 3, 9},
       4},
      {"insert",
       false,
       [&](V& v) { return pos(v, v.insert(v.begin() + 1, x)); },
       {0, 9, 1, 2, 3},
       1},
      {"insert",
       true,
       [&](V& v) { return pos(v, v.insert(v.begin() + 1, x)); },
       {0, 9, 1, 2, 3},
       5},
      {"insert move",
       false,
       [&](V& v) { return pos(v, v.insert(v.begin() + 4, E(9))); },
       {0, 1, 2, 3, 9},
       0},
      {"insert n",
       false,
       [&](V& v) { return pos(v, v.insert(v.begin(), 2, x)); },
       {9, 9, 0, 1, 2, 3},
       6},
      {"insert 0",
       true,
       [&](V& v) { return pos(v, v.insert(v.begin() + 2, 0, x)); },
       {0, 1, 2, 3},
       0},
      {"erase one", false, [&](V& v) { return pos(v, v.erase(v.begin() + 1)); }, {0, 2, 3}, 0},
      {"erase one", true, [&](V& v) { return pos(v, v.erase(v.begin() + 1)); }, {0, 2, 3}, 3},
      {"erase range",
       false,
       [&](V& v) { return pos(v, v.erase(v.begin() + 1, v.begin() + 3)); },
       {0, 3},
       0},
      {"erase range",
       true,
       [&](V& v) { return pos(v, v.erase(v.begin() + 1, v.begin() + 3)); },
       {0, 3},
       2},
      {"erase tail",
       true,
       [&](V& v) { return pos(v, v.erase(v.begin() + 2, v.end())); },
       {0, 1},
       2},
      {"erase empty range",
       true,
       [&](V& v) { return pos(v, v.erase(v.begin() + 2, v.begin() + 2)); },
       {0, 1, 2, 3},
       0},
      {"pop_back",
       false,
       [&](V& v) {
         v.pop_back();
         return -1L;
       },
       {0, 1, 2},
       0},
      {"pop_back",
       true,
       [&](V& v) {
         v.pop_back();
         return -1L;
       },
       {0, 1, 2},
       3},
      {"clear",
       false,
       [&](V& v) {
         v.clear();
         return -1L;
       },
       {},
       0},
      {"clear",
       true,
       [&](V& v) {
         v.clear();
         return -1L;
       },
       {},
       0},
      {"resize smaller",
       false,
       [&](V& v) {
         v.resize(1);
         return -1L;
       },
       {0},
       0},
      {"resize smaller",
       true,
       [&](V& v) {
         v.resize(1);
         return -1L;
       },
       {0},
       1},
      {"resize default",
       false,
       [&](V& v) {
         v.resize(5);
         return -1L;
       },
       {0, 1, 2, 3, -1},
       0},
      {"resize value",
       false,
       [&](V& v) {
         v.resize(5, x);
         return -1L;
       },
       {0, 1, 2, 3, 9},
       1},
      {"resize value",
       true,
       [&](V& v) {
         v.resize(6, x);
         return -1L;
       },
       {0, 1, 2, 3, 9, 9},
       6},
      {"resize same",
       true,
       [&](V& v) {
         v.resize(4, x);
         return -1L;
       },
       {0, 1, 2, 3},
       0},
      {"assign",
       false,
       [&](V& v) {
         v.assign(1, x);
         return -1L;
       },
       {9},
       1},
      {"assign",
       true,
       [&](V& v) {
         v.assign(2, x);
         return -1L;
       },
       {9, 9},
       2},
      {"assign 0",
       true,
       [&](V& v) {
         v.assign(0, x);
         return -1L;
       },
       {},
       0},
      {"+= copy",
       false,
       [&](V& v) {
         v += three;
         return -1L;
       },
       {0, 1, 2, 3, 7, 8, 9},
       7},
      {"+= copy",
       true,
       [&](V& v) {
         v += three;
         return -1L;
       },
       {0, 1, 2, 3, 7, 8, 9},
       7},
      {"+= empty",
       true,
       [&](V& v) {
         v += V();
         return -1L;
       },
       {0, 1, 2, 3},
       0},
      {"+= private rvalue",
       false,
       [&](V& v) {
         V r{E(7)};
         Counters::reset_tallies();
         v += std::move(r);
         EXPECT_TRUE(r.empty());
         return -1L;
       },
       {0, 1, 2, 3, 7},
       0},
      {"+= self",
       false,
       [&](V& v) {
         v += v;
         return -1L;
       },
       {0, 1, 2, 3, 0, 1, 2, 3},
       8},
  };
  // Where the returned position must point.
  auto expected_pos = [](std::string const& name) -> long {
    if (name == "insert" || name == "erase one" || name == "erase range") return 1;
    if (name == "insert move") return 4;
    if (name == "insert n") return 0;
    if (name == "insert 0" || name == "erase tail" || name == "erase empty range") return 2;
    return -1;
  };

  for (auto const& c : cases) {
    SCOPED_TRACE(c.name + (c.shared ? " (shared)" : " (private)"));
    V v = TestFixture::four();
    V other;
    if (c.shared) other = v;
    Counters::reset_tallies();
    long const at = c.change(v);
    EXPECT_EQ(values(v), c.expected);
    EXPECT_EQ(Counters::copies, c.copies);
    EXPECT_EQ(at, expected_pos(c.name));
    if (c.shared) {
      EXPECT_EQ(values(other), original);
      if (c.expected != original) {
        EXPECT_NE(v.begin(), other.begin());
      }
    }
  }
}

// When an element's copy throws midway (at its last copy, after the others
// succeeded), the vector keeps its old content and block, nothing leaks, and a
// sharing holder is untouched.
TYPED_TEST(SharedVectorElements, ThrowingCopyKeepsTheOldContent) {
  using E = TypeParam;
  using V = typename TestFixture::V;
  struct Case {
    std::string name;
    bool shared;
    std::function<void(V&)> change;
    long copies;  // the copies the change makes when nothing throws
  };
  E const x(9);
  V const three{E(7), E(8), E(9)};
  std::vector<Case> const cases{
      {"push_back", false, [&](V& v) { v.push_back(x); }, 1},
      {"push_back", true, [&](V& v) { v.push_back(x); }, 5},
      {"insert", false, [&](V& v) { v.insert(v.begin(), x); }, 1},
      {"insert n", false, [&](V& v) { v.insert(v.begin() + 2, 3, x); }, 7},
      {"insert n in place", false, [&](V& v) { v.insert(v.begin() + 2, 1, x); }, 1},
      {"erase", true, [&](V& v) { v.erase(v.begin()); }, 3},
      {"pop_back", true, [&](V& v) { v.pop_back(); }, 3},
      {"resize", false, [&](V& v) { v.resize(8, x); }, 8},
      {"resize smaller", true, [&](V& v) { v.resize(2); }, 2},
      {"assign", false, [&](V& v) { v.assign(3, x); }, 3},
      {"+=", false, [&](V& v) { v += three; }, 7},
      {"+=", true, [&](V& v) { v += three; }, 7},
  };
  for (auto const& c : cases) {
    for (long at = 1; at <= c.copies; at += c.copies - 1 > 0 ? c.copies - 1 : 1) {
      SCOPED_TRACE(c.name + (c.shared ? " (shared)" : " (private)") + " copy " +
                   std::to_string(at));
      V v = TestFixture::four();
      V other;
      if (c.shared) other = v;
      E const* block = v.begin();
      std::size_t const capacity = v.capacity();
      long const live = Counters::live;
      Counters::reset_tallies();
      Counters::throw_at = at;
      EXPECT_THROW(c.change(v), d2test::CopyFailed);
      Counters::throw_at = 0;
      EXPECT_EQ(values(v), (std::vector<std::int64_t>{0, 1, 2, 3}));
      EXPECT_EQ(v.begin(), block);
      EXPECT_EQ(v.capacity(), capacity);
      EXPECT_EQ(Counters::live, live);
    }
  }
}

TYPED_TEST(SharedVectorElements, ConstructionCopiesOnceAndSharesOnCopy) {
  using E = TypeParam;
  using V = typename TestFixture::V;
  E const x(5);
  {
    V n(3);
    EXPECT_EQ(values(n), (std::vector<std::int64_t>{-1, -1, -1}));
    V filled(3, x);
    EXPECT_EQ(Counters::copies, 3);
    std::vector<E> src{E(1), E(2)};
    Counters::reset_tallies();
    V ranged(src.begin(), src.end());
    EXPECT_EQ(values(ranged), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(Counters::copies, 2);
    Counters::reset_tallies();
    V copy = filled;
    V assigned;
    assigned = filled;
    EXPECT_EQ(Counters::copies, 0);
    EXPECT_EQ(copy.begin(), filled.begin());
    EXPECT_EQ(filled.use_count(), 3);
    V moved = std::move(copy);
    EXPECT_EQ(copy.use_count(), 0);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.begin(), filled.begin());
    V const& alias = assigned;
    assigned = alias;  // self-assignment keeps the block alive
    EXPECT_EQ(values(assigned), (std::vector<std::int64_t>{5, 5, 5}));
    EXPECT_EQ(filled.use_count(), 3);
  }
  // A throwing copy while building leaves nothing behind.
  std::vector<E> src{E(1), E(2), E(3)};
  Counters::throw_at = 3;
  EXPECT_THROW((V(src.begin(), src.end())), d2test::CopyFailed);
  Counters::throw_at = 2;
  EXPECT_THROW((V(4, x)), d2test::CopyFailed);
  Counters::throw_at = 0;
}

TYPED_TEST(SharedVectorElements, LastHolderDestroysTheElements) {
  using V = typename TestFixture::V;
  long const live = Counters::live;
  {
    V a = TestFixture::four();
    {
      V b = a;
      V c = b;
    }
    EXPECT_EQ(Counters::live, live + 4);
  }
  EXPECT_EQ(Counters::live, live);
}

// A trivially copyable element of Bytes bytes.
template <std::size_t Bytes>
struct Plain {
  std::int64_t words[Bytes / 8];
  friend bool operator==(Plain const&, Plain const&) = default;
};

// The capacities of a vector that grows one element at a time: the block's
// byte size is the next power of two of 24 + n * sizeof(T).
TEST(SharedVector, CapacitySequence) {
  struct Case {
    std::string name;
    std::function<std::vector<std::size_t>()> grow;
    std::vector<std::size_t> expected;
  };
  auto capacities = [](auto v, typename decltype(v)::value_type e, std::size_t upto) {
    std::vector<std::size_t> seen;
    for (std::size_t i = 0; i < upto; ++i) {
      v.push_back(e);
      if (seen.empty() || seen.back() != v.capacity()) seen.push_back(v.capacity());
    }
    return seen;
  };
  // Elements that move as bytes grow their private block in place where the
  // heap allows; the capacities are the same.
  std::vector<Case> const cases{
      {"40-byte",
       [&] { return capacities(dorn::SharedVector<Counted<40>>(), Counted<40>(1), 102); },
       {1, 2, 5, 12, 25, 50, 101, 204}},
      {"8-byte",
       [&] { return capacities(dorn::SharedVector<Counted<8>>(), Counted<8>(1), 62); },
       {1, 5, 13, 29, 61, 125}},
      {"40-byte, trivially copyable",
       [&] { return capacities(dorn::SharedVector<Plain<40>>(), Plain<40>{{1}}, 102); },
       {1, 2, 5, 12, 25, 50, 101, 204}},
      {"8-byte, trivially copyable",
       [&] { return capacities(dorn::SharedVector<Plain<8>>(), Plain<8>{{1}}, 62); },
       {1, 5, 13, 29, 61, 125}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.grow(), c.expected);
  }
  // A block made at once for n elements takes the same rounding.
  EXPECT_EQ(dorn::SharedVector<Counted<40>>(3).capacity(), 5u);
  EXPECT_EQ(dorn::SharedVector<Counted<40>>(6).capacity(), 12u);
}

TEST(SharedVector, NullReadsAsEmpty) {
  dorn::SharedVector<int> null;
  EXPECT_EQ(null.size(), 0u);
  EXPECT_EQ(null.capacity(), 0u);
  EXPECT_TRUE(null.empty());
  EXPECT_EQ(null.begin(), null.end());
  EXPECT_EQ(null.use_count(), 0);
  // Every null vector reads the one static empty block of its element type.
  EXPECT_EQ(null.begin(), dorn::SharedVector<int>().begin());
  EXPECT_EQ(dorn::SharedVector<int>(std::initializer_list<int>{}).use_count(), 0);
  EXPECT_EQ(dorn::SharedVector<int>(0).use_count(), 0);
  EXPECT_EQ(dorn::SharedVector<int>(0, 7).use_count(), 0);
}

// Changes that have nothing to do leave a vector as it was, even a null one.
TEST(SharedVector, NoOpChangesLeaveTheVectorAlone) {
  struct Case {
    std::string name;
    std::function<void(dorn::SharedVector<int>&)> change;
  };
  dorn::SharedVector<int> const empty;
  std::vector<Case> const cases{
      {"pop_back", [](auto& v) { v.pop_back(); }},
      {"erase empty range", [](auto& v) { v.erase(v.begin(), v.begin()); }},
      {"+= empty", [&](auto& v) { v += empty; }},
      {"+= empty rvalue", [](auto& v) { v += dorn::SharedVector<int>(); }},
      {"clear", [](auto& v) { v.clear(); }},
      {"resize 0", [](auto& v) { v.resize(0); }},
      {"insert none", [](auto& v) { v.insert(v.begin(), 0, 1); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    dorn::SharedVector<int> null;
    c.change(null);
    EXPECT_EQ(null.use_count(), 0);
  }
  dorn::SharedVector<int> a{1, 2};
  dorn::SharedVector<int> b = a;
  int const* block = a.begin();
  a += empty;
  a.erase(a.begin() + 1, a.begin() + 1);
  EXPECT_EQ(a.begin(), block);
  EXPECT_EQ(a.use_count(), 2);
}

// Erasing everything: a private vector keeps its block and capacity, a vector
// whose block is shared becomes null.
TEST(SharedVector, NullVersusEmptyBlock) {
  dorn::SharedVector<int> priv{1, 2, 3};
  std::size_t const capacity = priv.capacity();
  priv.erase(priv.begin(), priv.end());
  EXPECT_TRUE(priv.empty());
  EXPECT_EQ(priv.use_count(), 1);
  EXPECT_EQ(priv.capacity(), capacity);
  priv.push_back(4);  // the kept block is reused
  EXPECT_EQ(priv.capacity(), capacity);

  dorn::SharedVector<int> shared{1, 2, 3};
  dorn::SharedVector<int> holder = shared;
  shared.erase(shared.begin(), shared.end());
  EXPECT_EQ(shared.use_count(), 0);
  EXPECT_EQ(holder.size(), 3u);

  dorn::SharedVector<int> cleared = holder;
  cleared.clear();
  EXPECT_EQ(cleared.use_count(), 0);
  EXPECT_EQ(holder.use_count(), 1);
}

TEST(SharedVector, CopyNeverSeesAChange) {
  dorn::SharedVector<int> a{1, 2, 3};
  dorn::SharedVector<int> b = a;
  EXPECT_EQ(a.begin(), b.begin());
  b.push_back(4);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_EQ(b.use_count(), 1);
  // A private vector with room changes in place.
  int const* block = b.begin();
  b.insert(b.begin(), 0);
  EXPECT_EQ(b.begin(), block);
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Growing one element at a time keeps every element, whether the block is
// private (grown in place where the heap allows) or shared at the moment of
// growth (copied, the other holder keeping its elements).
TEST(SharedVector, GrowthKeepsTheElements) {
  using V = dorn::SharedVector<Plain<40>>;
  V v;
  std::vector<V> snapshots;  // shares the block at some growths
  for (std::int64_t i = 0; i < 5000; ++i) {
    if (v.size() == v.capacity() && i % 2 == 0) snapshots.push_back(v);
    v.push_back(Plain<40>{{i, -i, i, -i, i}});
  }
  ASSERT_EQ(v.size(), 5000u);
  for (std::int64_t i = 0; i < 5000; ++i)
    ASSERT_EQ(v[static_cast<std::size_t>(i)], (Plain<40>{{i, -i, i, -i, i}})) << i;
  for (V const& s : snapshots) {
    EXPECT_EQ(s.size(), s.capacity());
    for (std::size_t i = 0; i < s.size(); ++i)
      ASSERT_EQ(s[i].words[0], static_cast<std::int64_t>(i));
  }
}

// Inserting an element of the vector itself stays valid across a reallocation,
// also where growing the block in place frees the old one.
TEST(SharedVector, ValueFromInsideTheVector) {
  {
    dorn::SharedVector<std::int64_t> v{1, 2};
    for (std::int64_t i = 3; v.size() < v.capacity(); ++i) v.push_back(i);
    std::size_t const n = v.size();
    v.push_back(v.front());  // grows the block
    while (v.size() < v.capacity()) v.push_back(0);
    v.push_back(v[1]);  // grows it again
    EXPECT_EQ(v[n], 1);
    EXPECT_EQ(v.back(), 2);
  }
  dorn::SharedVector<std::string> v{"a", "b"};
  while (v.size() < v.capacity()) v.push_back("c");
  std::size_t const n = v.size();
  v.push_back(v.front());  // reallocates
  EXPECT_EQ(v.size(), n + 1);
  EXPECT_EQ(v.back(), "a");
  v.insert(v.begin(), 2, v[1]);
  EXPECT_EQ(v[0], "b");
  EXPECT_EQ(v[1], "b");
  v.assign(3, v.back());
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()),
            (std::vector<std::string>{"a", "a", "a"}));
}

TEST(SharedVector, SwapExchangesBlocks) {
  dorn::SharedVector<int> a{1};
  dorn::SharedVector<int> b{2, 3};
  int const* pa = a.begin();
  int const* pb = b.begin();
  swap(a, b);
  EXPECT_EQ(a.begin(), pb);
  EXPECT_EQ(b.begin(), pa);
}

TEST(SharedVector, ImpossibleSizesThrowBadAlloc) {
  dorn::SharedVector<int> v{1, 2};
  EXPECT_THROW(v.resize(std::size_t(-1) / 2, 0), std::bad_alloc);
  EXPECT_THROW(v.insert(v.begin(), std::size_t(-1), 0), std::bad_alloc);
  EXPECT_THROW((dorn::SharedVector<int>(std::size_t(-1) / 4)), std::bad_alloc);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// Records the order in which elements are destroyed.
struct Logged {
  static inline std::vector<int>* log = nullptr;
  int id;
  explicit Logged(int i) : id(i) {}
  Logged(Logged const&) = default;
  ~Logged() {
    if (log) log->push_back(id);
  }
};

TEST(SharedVector, LastHolderDestroysFromLastToFirst) {
  std::vector<int> order;
  {
    dorn::SharedVector<Logged> v{Logged(1), Logged(2), Logged(3)};
    dorn::SharedVector<Logged> copy = v;
    Logged::log = &order;
    v = dorn::SharedVector<Logged>();
    EXPECT_TRUE(order.empty());  // the copy still holds the block
  }
  Logged::log = nullptr;
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

}  // namespace
