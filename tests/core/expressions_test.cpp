/*
 * Checks three list types over one shared vector: a list of any length, one of at least one
 * element, and one of exactly N. Concepts settle at compile time which operations that change the
 * length each type offers. The tests then convert lists into one another, comparing block
 * addresses to see that storage is shared and catching the exceptions raised when a length does
 * not fit.
 */
#include <gtest/gtest.h>
#include <lang/core/exceptions.hpp>
#include <lang/core/tmpl/expressions.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using lang::core::tmpl::Expressions;
using lang::core::tmpl::Expressions1;
using lang::core::tmpl::ExpressionsN;

// The operations that could break a list's length rule are not offered on it.
template <class L>
concept CanGrow = requires(L l, int x) {
  l.push_back(x);
};
template <class L>
concept CanAppend = requires(L l, Expressions<int> const& r) {
  // The right side may be empty, but appending never shortens a list, so the at-least-one rule
  // survives it while an exact length would not.
  l += r;
};
template <class L>
concept CanShrink = requires(L l) {
  // Removing from a one-element list would leave it empty, so only the unrestricted list may offer
  // this.
  l.pop_back();
};
static_assert(CanGrow<Expressions<int>> && CanGrow<Expressions1<int>> &&
              !CanGrow<ExpressionsN<int, 2>>);
static_assert(CanAppend<Expressions1<int>> && !CanAppend<ExpressionsN<int, 2>>);
static_assert(CanShrink<Expressions<int>> && !CanShrink<Expressions1<int>> &&
              !CanShrink<ExpressionsN<int, 2>>);

std::vector<int> elements(dorn::SharedVector<int> const& v) { return {v.begin(), v.end()}; }

// The conversions share the source's block and leave it as it was.
TEST(Expressions, ConversionsShareTheBlock) {
  Expressions<int> three{1, 2, 3};
  Expressions1<int> one = three;
  ExpressionsN<int, 3> n = three;
  EXPECT_EQ(one.begin(), three.begin());
  EXPECT_EQ(n.begin(), three.begin());
  EXPECT_EQ(three.use_count(), 3);

  Expressions<int> moved_from{4};
  // Converting from an rvalue takes over the block and leaves the source empty.
  Expressions1<int> adopted(std::move(moved_from));
  EXPECT_TRUE(moved_from.empty());
  EXPECT_EQ(elements(adopted), std::vector<int>{4});

  // A one-element list is also an exactly-one list; widening back is free.
  ExpressionsN<int, 1> exactly_one = adopted;
  // Narrowing has to check the length at run time; widening has no rule to check.
  Expressions<int> back = exactly_one;
  EXPECT_EQ(back.begin(), adopted.begin());

  // The lists keep the vector's copy-on-write.
  Expressions1<int> grown = one;
  // The block is shared by four lists at this point, so push_back has to copy it before writing.
  grown.push_back(4);
  EXPECT_EQ(elements(three), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(elements(grown), (std::vector<int>{1, 2, 3, 4}));
}

TEST(Expressions, DefaultListsKeepTheirLengthRule) {
  EXPECT_TRUE(Expressions<int>().empty());
  EXPECT_EQ(elements(Expressions1<int>()), std::vector<int>{0});
  EXPECT_EQ(elements(ExpressionsN<int, 2>()), (std::vector<int>{0, 0}));
  // A lone argument is an element, not a length: 7 gives {7}.
  EXPECT_EQ(elements(Expressions1<int>(7)), std::vector<int>{7});
}

// A failed conversion: the exception with its key and counts, and the source
// unchanged (same block, same elements) also when it was to be moved from.
TEST(Expressions, ConversionErrors) {
  struct Case {
    std::string name;
    std::vector<int> source;
    // Takes a non-const reference so that the rvalue cases can move from the source.
    std::function<void(Expressions<int>&)> convert;
    std::string key;
    // The required length comes first, then the actual one: N=2 from three elements gives {2, 3}.
    std::vector<std::int64_t> arguments;
  };
  std::vector<Case> const cases{
      {"1 from empty", {}, [](auto& e) { Expressions1<int> x(e); }, "InvalidExpressions1", {}},
      {"1 from empty rvalue",
       {},
       [](auto& e) { Expressions1<int> x(std::move(e)); },
       "InvalidExpressions1",
       {}},
      {"N=2 from 3",
       {1, 2, 3},
       [](auto& e) { ExpressionsN<int, 2> x(e); },
       "InvalidExpressionsN",
       {2, 3}},
      {"N=3 from 2 rvalue",
       {1, 2},
       [](auto& e) { ExpressionsN<int, 3> x(std::move(e)); },
       "InvalidExpressionsN",
       {3, 2}},
      {"N=1 from empty",
       {},
       [](auto& e) { ExpressionsN<int, 1> x(e); },
       "InvalidExpressionsN",
       {1, 0}},
      {"N=0 from 1",
       {5},
       [](auto& e) { ExpressionsN<int, 0> x(e); },
       "InvalidExpressionsN",
       {0, 1}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Expressions<int> source(c.source.begin(), c.source.end());
    // Keeps the block alive through the conversion, so its address cannot be reused and an equal
    // pointer afterwards means the same block.
    Expressions<int> holder = source;
    int const* block = source.begin();
    try {
      c.convert(source);
      ADD_FAILURE() << "no exception";
    } catch (dorn::MessageException const& e) {
      EXPECT_EQ(e.component(), "lang:core");
      EXPECT_EQ(e.key(), c.key);
      std::vector<std::int64_t> args;
      // std::get throws if an argument is not an int64_t, so the type is checked along with the
      // number.
      for (auto const& a : e.arguments()) args.push_back(std::get<std::int64_t>(a));
      EXPECT_EQ(args, c.arguments);
    }
    EXPECT_EQ(source.begin(), block);
    EXPECT_EQ(elements(source), c.source);
  }
}

TEST(Expressions, TypedExceptionsCarryTheirCounts) {
  try {
    ExpressionsN<int, 3> x{1, 2, 3, 4};
    ADD_FAILURE() << "no exception";
  } catch (lang::core::InvalidExpressionsN const& e) {
    EXPECT_EQ(e.expected(), 3);
    EXPECT_EQ(e.actual(), 4);
  }
  // The empty initializer_list is spelled out because plain {} would choose the default
  // constructor, which makes a valid one-element list.
  EXPECT_THROW((Expressions1<int>{std::initializer_list<int>{}}), lang::core::InvalidExpressions1);
}

}  // namespace
