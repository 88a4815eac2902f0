// Constant expressions taken apart into operands and rebuilt.
#include "samples.hpp"

#include <lang/core/exceptions.hpp>
#include <lang/core/op.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using namespace samples;

// A default expression has id 0 and holds the library's default constant, whose value type is
// TUPLE. Other tests compare unset fields with E(), so this is the value they expect there.
TEST(ConstantExprModel, DefaultIsTheEmptyTupleConstant) {
  E e;
  EXPECT_EQ(e.id(), 0u);
  EXPECT_EQ(get<lang::core::Constant>(e), lang::core::Constant());
  EXPECT_EQ(lang::core::value_type(get<lang::core::Constant>(e)).id(),
            lang::core::type_kind::TUPLE);
}

// all() has to place each node at the index of its id, because other tests pick nodes by literal
// index, such as v[9] for the array index.
TEST(ConstantExprModel, EachAlternativeHasItsId) {
  auto const v = all();
  ASSERT_EQ(v.size(), E::kAlternatives);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].id(), i);
}

// Having the Constant alternative is not enough: the default tuple constant and the 1 by 2 array
// both have it and still answer false. The uniform array at index 3 is built from a scalar and
// answers false too.
TEST(ConstantExprModel, IsScalarConstantOnlyForScalarConstants) {
  auto const v = all();
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(is_scalar_constant(v[i]), i == 0) << i;
  EXPECT_FALSE(is_scalar_constant(E()));
  EXPECT_FALSE(is_scalar_constant(
      E(lang::core::Constant(lang::core::Array<int>(lang::core::ArraySize{1, 2}, {1, 2})))));
}

// Taking a node apart and rebuilding it must lose nothing. For a node without operands the rebuild
// gets an empty list and has to accept it. Equality, order and hash are checked together because
// they must agree on what counts as equal.
TEST(ConstantExprModel, RebuildFromOwnOperandsGivesAnEqualNode) {
  for (auto const& e : all()) {
    E const again = operands(e, operands(e));
    EXPECT_EQ(again.id(), e.id());
    EXPECT_TRUE(again == e) << text(e);
    EXPECT_EQ(compare(again, e), 0) << text(e);
    EXPECT_EQ(hash_value(again), hash_value(e)) << text(e);
  }
}

TEST(ConstantExprModel, OperandListsByAlternative) {
  auto const v = all();
  // Indexed by id. A zero does not mean that a node holds no expressions: Replace and Pad at 16
  // and 17 hold three each and report none, so a walk over operands() does not descend into them.
  std::vector<std::size_t> const counts = {0, 0, 0, 0, 2, 1, 1, 3, 2, 3, 2, 2, 1, 1, 1,
                                           1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3};
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(operands(v[i]).size(), counts[i]) << i;
  // The array first, then the indices.
  auto const ai = operands(v[9]);
  EXPECT_TRUE(ai[0] == val(1) && ai[1] == val(2) && ai[2] == val(3));
  auto const cl = operands(v[28]);
  EXPECT_TRUE(cl[0] == val(1) && cl[1] == val(2) && cl[2] == val(3));
}

TEST(ConstantExprModel, OpAndConcatenateHandOutTheirOwnVector) {
  auto const v = all();
  for (std::size_t i : {4u, 11u}) {
    auto const ops = operands(v[i]);
    // The cast gives both arms of the conditional one type. Equal begin() pointers then show that
    // operands() hands out the list the node already holds and builds no new one.
    auto const& own = i == 4
                          ? static_cast<ConstantExprs const&>(get<E::Op>(v[i]).operands())
                          : static_cast<ConstantExprs const&>(get<E::Concatenate>(v[i]).operands());
    EXPECT_EQ(ops.begin(), own.begin()) << i;
    // The rebuild shares the list it is given.
    E const again = operands(v[i], ops);
    EXPECT_EQ(operands(again).begin(), ops.begin());
  }
}

// Operands are replaced by position, while kind, dimension and units are taken from the node
// passed first.
TEST(ConstantExprModel, RebuildReplacesOperandsAndKeepsTheOtherFields) {
  using namespace lang::core;
  E const acc = E::Accum(accum::CUMPROD, 3, val(1));
  E const acc2 = operands(acc, {val(7)});
  auto const& a = get<E::Accum>(acc2);
  EXPECT_EQ(a.kind(), accum::CUMPROD);
  EXPECT_EQ(a.dim(), 3u);
  EXPECT_TRUE(a.operand() == val(7));

  E const ai = operands(all()[9], {val(4), val(5), val(6)});
  auto const& x = get<E::ArrayIndex>(ai);
  EXPECT_TRUE(x.array() == val(4));
  ASSERT_EQ(x.indices().size(), 2u);
  EXPECT_TRUE(x.indices()[0] == val(5) && x.indices()[1] == val(6));

  // A colon length takes two or three operands. Given two, cl2 has a start and a stop; rebuilding
  // it with three adds a step, which is the middle operand, val(2).
  E const cl2 = operands(E(ColonLength(val(1), std::nullopt, val(2))), {val(8), val(9)});
  auto const& c = get<ColonLength>(cl2);
  EXPECT_FALSE(c.step().has_value());
  EXPECT_TRUE(c.start() == val(8) && c.stop() == val(9));
  E const cl3 = operands(cl2, {val(1), val(2), val(3)});
  EXPECT_TRUE(get<ColonLength>(cl3).step() == std::optional<E>(val(2)));

  ConvertUnit const cu(unit_of(1), TimeUnit(), val(1));
  E const cu2 = operands(E(cu), {val(5)});
  EXPECT_TRUE(cu2 == E(ConvertUnit(unit_of(1), TimeUnit(), val(5))));
  EXPECT_EQ(get<ConvertUnit>(cu2).fromUnit().id(), 3u);
  EXPECT_TRUE(get<ConvertUnit>(cu2).in() == val(5));
}

// Which exception, with which message key and arguments.
struct RebuildCase {
  char const* what;
  std::size_t id;  // sample node
  std::size_t count;
  char const* key;
  // Expected and actual count for InvalidExpressionsN, operator name and actual count for
  // InvalidOpArity, empty for InvalidExpressions1.
  std::vector<resource_core::MsgArgument> args;
};

TEST(ConstantExprModel, RebuildCountErrors) {
  using A = resource_core::MsgArgument;
  // An operator given no operands reports InvalidExpressions1, while add given 1 or 3 reports
  // InvalidOpArity. The colon length accepts 2 or 3 but names 2 as the expected count, even when
  // it is given 4.
  std::vector<RebuildCase> const cases = {
      {"constant from one", 0, 1, "InvalidExpressionsN", {A(0), A(1)}},
      {"colon from one", 1, 1, "InvalidExpressionsN", {A(0), A(1)}},
      {"uniform from two", 3, 2, "InvalidExpressionsN", {A(0), A(2)}},
      {"op from none", 4, 0, "InvalidExpressions1", {}},
      {"op from one", 4, 1, "InvalidOpArity", {A(std::string("add")), A(1)}},
      {"op from three", 4, 3, "InvalidOpArity", {A(std::string("add")), A(3)}},
      {"accum from none", 5, 0, "InvalidExpressionsN", {A(1), A(0)}},
      {"extrema from two", 6, 2, "InvalidExpressionsN", {A(1), A(2)}},
      {"conditional from two", 7, 2, "InvalidExpressionsN", {A(3), A(2)}},
      {"block index from three", 8, 3, "InvalidExpressionsN", {A(2), A(3)}},
      {"array index from none", 9, 0, "InvalidExpressions1", {}},
      {"array index from one", 9, 1, "InvalidExpressions1", {}},
      {"scalar index from one", 10, 1, "InvalidExpressions1", {}},
      {"concatenate from none", 11, 0, "InvalidExpressions1", {}},
      {"reshape from two", 12, 2, "InvalidExpressionsN", {A(1), A(2)}},
      {"repmat from none", 13, 0, "InvalidExpressionsN", {A(1), A(0)}},
      {"conversion from two", 14, 2, "InvalidExpressionsN", {A(1), A(2)}},
      {"to array from none", 15, 0, "InvalidExpressionsN", {A(1), A(0)}},
      {"replace from one", 16, 1, "InvalidExpressionsN", {A(0), A(1)}},
      {"arg value from one", 18, 1, "InvalidExpressionsN", {A(0), A(1)}},
      {"equivalent from three", 25, 3, "InvalidExpressionsN", {A(0), A(3)}},
      {"convert data type from none", 26, 0, "InvalidExpressionsN", {A(1), A(0)}},
      {"convert unit from two", 27, 2, "InvalidExpressionsN", {A(1), A(2)}},
      {"colon length from one", 28, 1, "InvalidExpressionsN", {A(2), A(1)}},
      {"colon length from four", 28, 4, "InvalidExpressionsN", {A(2), A(4)}},
      {"colon length from none", 28, 0, "InvalidExpressionsN", {A(2), A(0)}},
  };
  for (auto const& c : cases) {
    E const node = all()[c.id];
    // Copies share storage, so a change made in place could show in both node and before and leave
    // them equal. The text taken before the call catches that case.
    E const before = node;
    std::string const text_before = text(node);
    ConstantExprs children;
    for (std::size_t i = 0; i < c.count; ++i) children.push_back(val(10 + i));
    try {
      (void)operands(node, children);
      // Reached when the rebuild accepts a wrong count. The failure is recorded without ending the
      // test, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (dorn::MessageException const& e) {
      EXPECT_EQ(e.component(), "lang:core") << c.what;
      EXPECT_EQ(e.key(), c.key) << c.what;
      EXPECT_EQ(e.arguments(), c.args) << c.what;
    }
    EXPECT_TRUE(node == before) << c.what;
    EXPECT_EQ(text(node), text_before) << c.what;
    EXPECT_EQ(children.size(), c.count) << c.what;
  }
}

// The table above catches the base class MessageException. Here the concrete classes are checked,
// which a caller needs in order to use expected() and actual().
TEST(ConstantExprModel, ExceptionClassesOfTheRebuild) {
  auto const v = all();
  EXPECT_THROW(operands(v[4], {}), lang::core::InvalidExpressions1);
  EXPECT_THROW(operands(v[4], {val(1)}), lang::core::InvalidOpArity);
  EXPECT_THROW(operands(v[7], {val(1), val(2)}), lang::core::InvalidExpressionsN);
  try {
    operands(v[28], {val(1)});
    ADD_FAILURE();
  } catch (lang::core::InvalidExpressionsN const& e) {
    EXPECT_EQ(e.expected(), 2);
    EXPECT_EQ(e.actual(), 1);
  }
}

// A copy shares all storage below the alternative.
TEST(ConstantExprModel, CopiesShareStorage) {
  auto const v = all();
  for (std::size_t i = 0; i < v.size(); ++i) {
    E const copy = v[i];
    // The copy is compared through the first handle the alternative offers, tried in the order
    // written. An alternative with none of them passes without a check. The array index needs two
    // comparisons, as its array and its index list are stored apart.
    visit(
        [&](auto const& x) {
          using T = std::decay_t<decltype(x)>;
          auto const& y = get<T>(copy);
          if constexpr (requires { x.identity(); }) {
            EXPECT_EQ(x.identity(), y.identity()) << i;
          } else if constexpr (requires { x.operand_ptr(); }) {
            EXPECT_EQ(x.operand_ptr().get(), y.operand_ptr().get()) << i;
          } else if constexpr (requires { x.array_ptr(); }) {
            EXPECT_EQ(x.array_ptr().get(), y.array_ptr().get()) << i;
            EXPECT_EQ(x.indices().begin(), y.indices().begin()) << i;
          } else if constexpr (requires { x.operands(); }) {
            EXPECT_EQ(x.operands().begin(), y.operands().begin()) << i;
          }
        },
        v[i]);
  }
  // The sixteen shared-record nodes stay shared through copies of copies.
  Replace r(val(1), val(2), val(3));
  Replace r2 = r;
  E e = r2;
  EXPECT_EQ(get<Replace>(e).identity(), r.identity());
  // The three holders of the record are r, r2 and the alternative inside e.
  EXPECT_EQ(r.use_count(), 3);
}

// Unset expression fields equal E(), whereas an unset step is an empty optional and not a step
// that holds the default expression.
TEST(ConstantExprModel, FieldsAndDefaultsOfTheOwnNodes) {
  Pad const p;
  EXPECT_EQ(p.dim(), 0u);
  EXPECT_TRUE(p.array() == E() && p.size() == E() && p.value() == E());
  EXPECT_EQ(Pad(3, val(1), val(2), val(3)).dim(), 3u);
  ColonLength const c;
  EXPECT_FALSE(c.step().has_value());
  EXPECT_TRUE(c.start() == E() && c.stop() == E());
  EXPECT_TRUE(FromDataType().dataType() == DataTypeExpr());
  EXPECT_TRUE(NDim().size() == SizeExpr());
  ConvertUnit const cu;
  EXPECT_TRUE(cu.fromUnit() == UnitExpr() && cu.toUnit() == UnitExpr() && cu.in() == E());
  // Built separately from equal fields: equal, same hash, distinct records.
  ConvertUnit const a(unit_of(1), TimeUnit(), val(3)), b(unit_of(1), TimeUnit(), val(3));
  EXPECT_NE(a.identity(), b.identity());
  EXPECT_TRUE(E(a) == E(b));
  EXPECT_EQ(hash_value(E(a)), hash_value(E(b)));
}

}  // namespace
