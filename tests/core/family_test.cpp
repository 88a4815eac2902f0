// The family base shared by every node family: a node whose index names no
// alternative (which no constructor makes; the test peer forges one) gives
// "bad visit" when copied or moved and "invalid visit" from every operation
// that visits it, printing included, in every family alike.
#include <data2/core.hpp>

#include <gtest/gtest.h>

#include "peer.hpp"

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

using namespace data2::core;
using data2::core::detail::TestPeer;

template <class N>
class NoAlternative : public testing::Test {};

using Families = testing::Types<Expr, Argument, ConstantExpr, ArgSpec, TypeExpr, DataTypeExpr,
                                SizeExpr, UnitExpr, ValueData, RefArg, ValueToken>;
TYPED_TEST_SUITE(NoAlternative, Families);

// The logic_error text f throws, or a note that it threw nothing.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (std::logic_error const& e) {
    return e.what();
  }
  return "nothing thrown";
}

TYPED_TEST(NoAlternative, CopyMoveAndEveryVisitFail) {
  using N = TypeParam;
  N good{};
  N bad{};
  TestPeer::set_index(bad, N::Alternatives::size);
  Sink sink = [](char const*, unsigned long) {};
  std::ostringstream os;

  EXPECT_EQ(error_of([&] { N copy(bad); }), "bad visit");
  EXPECT_EQ(error_of([&] { N moved(std::move(bad)); }), "bad visit");
  EXPECT_EQ(error_of([&] { swap(bad, good); }), "bad visit");
  EXPECT_EQ(error_of([&] { (void)compare(bad, good); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)compare(good, bad); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)(bad == good); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)equal_ignore_annotation(good, bad); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)hash_value(bad); }), "invalid visit");
  EXPECT_EQ(error_of([&] { incorporate_data(sink, bad); }), "invalid visit");
  EXPECT_EQ(error_of([&] { strip_annotation_inplace(bad); }), "invalid visit");
  EXPECT_EQ(error_of([&] { os << bad; }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)visit([](auto const&) { return 0; }, bad); }), "invalid visit");
  EXPECT_EQ(good.id(), N{}.id());  // the failed swap left both sides alone

  // Restored, so that the destructor releases what the node holds.
  TestPeer::set_index(bad, good.id());
}

// A forged index below a valid root is met by the walks too, and the error is
// the same from every one of them.
TEST(NoAlternative, BelowTheRoot) {
  Expr const tree = OpExpr(op::ADD, Expr(), Expr());
  Expr const other = OpExpr(op::ADD, Expr(), Expr());
  // No constructor can take a forged node in: forge one in place.
  Expr& bad = const_cast<Expr&>(get<OpExpr>(tree).operands()[1]);
  TestPeer::set_index(bad, Expr::Alternatives::size);
  Sink sink = [](char const*, unsigned long) {};
  EXPECT_EQ(error_of([&] { (void)hash_value(tree); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)compare(tree, other); }), "invalid visit");
  EXPECT_EQ(error_of([&] { incorporate_data(sink, tree); }), "invalid visit");
  EXPECT_EQ(error_of([&] { (void)to_string(tree); }), "invalid visit");
  TestPeer::set_index(bad, 0);
}

}  // namespace
