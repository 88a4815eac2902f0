// Trees a million levels deep, built through the public constructors in every
// family and shape: every walk (hash, compare, ==, equality ignoring
// annotation, fingerprint, strip, printing, the queries, resolution) and the
// destructor must finish on a thread whose stack is 1 MiB.
#include <data2/core.hpp>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace data2::core;
using E = ConstantExpr;

constexpr std::size_t kDepth = 1'000'000;

// Runs f on a new thread with a 1 MiB stack and rethrows what it threw.
void on_small_stack(std::function<void()> f) {
  struct Job {
    std::function<void()> f;
    std::exception_ptr error;
  } job{std::move(f), nullptr};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    try {
      j->f();
    } catch (...) {
      j->error = std::current_exception();
    }
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  if (job.error) std::rethrow_exception(job.error);
}

std::size_t fingerprint_size(auto const& n) {
  std::size_t bytes = 0;
  Sink sink = [&](char const*, unsigned long k) { bytes += k; };
  incorporate_data(sink, n);
  return bytes;
}

template <class N>
std::size_t printed_size(N const& n) {
  std::ostringstream os;
  os << n;
  return os.str().size();
}

// Every operation of the protocol on two chains built alike (a, b) and one
// that differs only at its bottom (c), then the destruction of all three.
template <class N>
void walk_all(N a, N b, N c, std::size_t expect_printed) {
  EXPECT_EQ(hash_value(a), hash_value(b));
  EXPECT_EQ(hash_value(a), hash_value(b));  // from the caches now
  EXPECT_NE(hash_value(a), hash_value(c));
  EXPECT_EQ(compare(a, b), 0);
  EXPECT_NE(compare(a, c), 0);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_TRUE(equal_ignore_annotation(a, b));
  EXPECT_FALSE(equal_ignore_annotation(a, c));
  EXPECT_EQ(fingerprint_size(a), fingerprint_size(b));
  N const before = a;
  strip_annotation_inplace(a);  // rebuilds every level: `before` still holds the old storage
  EXPECT_TRUE(a == before);
  EXPECT_EQ(hash_value(a), hash_value(before));
  std::size_t const printed = printed_size(a);
  if (expect_printed) {
    EXPECT_EQ(printed, expect_printed);
  }
}

// ---------------------------------------------------------------- expressions

Expr num(char const* t) { return Expr(dorn::detail::NumberStringCheck{}(t, 1)); }
dorn::ZelId id(char const* t) { return dorn::detail::ZelIdCheck{}(t, 1); }

struct ExprShape {
  char const* name;
  std::function<Expr(Expr const&)> wrap;
  std::size_t printed_per_level;  // text added per level
  std::size_t printed_leaf;
};

class DeepExpr : public testing::TestWithParam<ExprShape> {};

TEST_P(DeepExpr, EveryWalkAndTheDestructorOnASmallStack) {
  ExprShape const shape = GetParam();
  on_small_stack([&] {
    auto chain = [&](char const* leaf) {
      Expr e = num(leaf);
      for (std::size_t i = 0; i < kDepth; ++i) e = shape.wrap(e);
      return e;
    };
    Expr a = chain("1");
    walk_all(a, chain("1"), chain("2"), shape.printed_leaf + kDepth * shape.printed_per_level);
    IdSet ids;
    UsedIds()(a, ids);
    EXPECT_LE(ids.size(), 1u);
    EXPECT_FALSE(contains_dot_referencing(a));
    Expr const resolved = resolve_concrete_values(a, ValueTokensToValue());
    EXPECT_TRUE(resolved == a);
  });
}

Expr const one = num("1");

// A hash does not depend on how much of the tree was hashed before: one call
// on a fresh chain equals the hash of a twin hashed level by level as it was
// built, at every depth around where the hash leaves plain recursion for its
// walk (a level of a chain is two or three steps of that recursion), and far
// below it.
TEST_P(DeepExpr, HashIsTheSameWhereverItsWalkStarts) {
  ExprShape const shape = GetParam();
  std::vector<std::size_t> depths(80);
  std::iota(depths.begin(), depths.end(), 1);
  depths.push_back(1000);
  for (std::size_t depth : depths) {
    Expr fresh = num("1"), built = num("1");
    for (std::size_t i = 0; i < depth; ++i) {
      fresh = shape.wrap(fresh);
      built = shape.wrap(built);
      (void)hash_value(built);
    }
    EXPECT_EQ(hash_value(fresh), hash_value(built)) << depth;
  }
}

// Pairs of chains that differ only at their bottom, fresh and unshared, are
// ordered by their leaves at every depth around where compare and equality
// leave plain recursion for their walk, and far below it; twins stay equal.
TEST_P(DeepExpr, PairsAreSettledAlikeWhereverTheWalkStarts) {
  ExprShape const shape = GetParam();
  std::uint8_t const leaves = compare(num("1"), num("2"));
  ASSERT_NE(leaves, 0);
  std::vector<std::size_t> depths(80);
  std::iota(depths.begin(), depths.end(), 1);
  depths.push_back(1000);
  for (std::size_t depth : depths) {
    auto chain = [&](char const* leaf) {
      Expr e = num(leaf);
      for (std::size_t i = 0; i < depth; ++i) e = shape.wrap(e);
      return e;
    };
    Expr const a = chain("1"), twin = chain("1"), b = chain("2");
    EXPECT_EQ(compare(a, b), leaves) << depth;
    EXPECT_EQ(compare(b, a), 3 - leaves) << depth;
    EXPECT_EQ(compare(a, twin), 0) << depth;
    EXPECT_TRUE(a == twin) << depth;
    EXPECT_FALSE(a == b) << depth;
    EXPECT_TRUE(equal_ignore_annotation(a, twin)) << depth;
    EXPECT_FALSE(equal_ignore_annotation(a, b)) << depth;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepExpr,
    testing::Values(
        // e + 1
        ExprShape{"sum", [](Expr const& e) { return Expr(OpExpr(op::ADD, e, one)); }, 4, 1},
        // 1 - e, the chain in the right operand
        ExprShape{"difference", [](Expr const& e) { return Expr(OpExpr(op::SUB, one, e)); }, 0, 0},
        // -e
        ExprShape{"negation", [](Expr const& e) { return Expr(OpExpr(op::UMINUS, e)); }, 1, 1},
        // f(e)
        ExprShape{"call",
                  [](Expr const& e) { return Expr(VarExpr(VarEntry(id("f"), Argument(e)))); }, 3,
                  1},
        // [e]
        ExprShape{"matrix", [](Expr const& e) { return Expr(MatrixExpr(Row(e))); }, 2, 1},
        // {e, 'm'}
        ExprShape{
            "unit binding",
            [](Expr const& e) { return Expr(UnitBindExpr(e, units2::core::ExprString("m"))); }, 7,
            1}),
    [](auto const& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

// A list of a million elements is as safe as a chain of a million levels.
TEST(DeepExpr, WideListsOnASmallStack) {
  on_small_stack([] {
    Expressions<Expr> elements;
    for (std::size_t i = 0; i < kDepth; ++i) elements.push_back(one);
    Expr const m = MatrixExpr(Row(elements));
    EXPECT_EQ(printed_size(m), 2 + kDepth + 2 * (kDepth - 1));
    Expr const copy = m;
    EXPECT_TRUE(m == copy);
    EXPECT_EQ(fingerprint_size(m), 8 + kDepth * 9);  // the matrix's index, then each element's
  });
}

// ---------------------------------------------------------------- constant, type and unit families

E value(unsigned p) { return ArgValue(ArgSpec(ArgIndex(static_cast<std::uint8_t>(p)))); }

template <class N>
struct Shape {
  std::function<N(N const&)> wrap;
  std::function<N(unsigned)> leaf;
};

template <class N>
void deep_family(Shape<N> const& shape) {
  on_small_stack([&] {
    auto chain = [&](unsigned leaf) {
      N n = shape.leaf(leaf);
      for (std::size_t i = 0; i < kDepth; ++i) n = shape.wrap(n);
      return n;
    };
    walk_all(chain(1), chain(1), chain(2), 0);
  });
}

// One chain per shape, in the constant, unit, data-type and size families: a
// single shared operand per level, a shared record, an operand list, the
// three alternating, and the families nesting through their records.
struct FamilyShape {
  char const* name;
  std::function<void()> run;
};

class DeepFamily : public testing::TestWithParam<FamilyShape> {};

TEST_P(DeepFamily, EveryWalkAndTheDestructorOnASmallStack) { GetParam().run(); }

UnitExpr unit_leaf(unsigned p) {
  return UnitOf(TypeExpr(ArgSpec(ArgIndex(static_cast<std::uint8_t>(p)))));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepFamily,
    testing::Values(
        FamilyShape{"to_array",
                    [] {
                      deep_family(Shape<E>{[](E const& e) { return E(E::ToArray(e)); }, value});
                    }},
        FamilyShape{"replace",
                    [] {
                      deep_family(Shape<E>{
                          [](E const& e) { return E(Replace(e, value(1), value(2))); }, value});
                    }},
        FamilyShape{"op",
                    [] {
                      deep_family(Shape<E>{
                          [](E const& e) { return E(E::Op(lang::core::op::NEG, {e})); }, value});
                    }},
        FamilyShape{"mixed",
                    [] {
                      deep_family(
                          Shape<E>{[](E const& e) {
                                     return E(E::Reshape(
                                         lang::core::ArraySize{2, 1},
                                         E(Replace(E(E::Op(lang::core::op::ADD, {e, value(3)})),
                                                   value(1), value(2)))));
                                   },
                                   value});
                    }},
        FamilyShape{"unit_quotient",
                    [] {
                      deep_family(Shape<UnitExpr>{
                          [](UnitExpr const& u) { return UnitExpr(UnitQuotient(u, TimeUnit())); },
                          unit_leaf});
                    }},
        FamilyShape{"unit_product",
                    [] {
                      deep_family(Shape<UnitExpr>{
                          [](UnitExpr const& u) { return UnitExpr(UnitProduct(UnitExprs{u})); },
                          unit_leaf});
                    }},
        FamilyShape{"data_type_of_a_type",
                    [] {
                      deep_family(Shape<DataTypeExpr>{
                          [](DataTypeExpr const& d) {
                            return DataTypeExpr(
                                DataTypeOf(TypeExpr(TypeCtor(d, SizeExpr(), UnitExpr()))));
                          },
                          [](unsigned p) {
                            return DataTypeExpr(DataTypeOf(
                                TypeExpr(ArgSpec(ArgIndex(static_cast<std::uint8_t>(p))))));
                          }});
                    }},
        FamilyShape{"size_of_a_type",
                    [] {
                      deep_family(Shape<SizeExpr>{[](SizeExpr const& s) {
                                                    return SizeExpr(SizeOf(TypeExpr(
                                                        TypeCtor(DataTypeExpr(), s, UnitExpr()))));
                                                  },
                                                  [](unsigned p) { return SizeExpr(value(p)); }});
                    }}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
