// Argument references, type, data-type, size and unit expressions.
#include "samples.hpp"

#include <gtest/gtest.h>

namespace {

using namespace samples;

// compare gives 0 for equal, 1 when the first argument sorts first and 2 when the second does. A
// position sorts before a name, even position 255. Names sort by characters and not by length, so
// b comes after ab.
TEST(ArgSpecIdentity, OrderAndFingerprints) {
  EXPECT_EQ(compare(pos(200), pos(7)), 2);
  EXPECT_EQ(compare(pos(200), name("a")), 1);
  EXPECT_EQ(compare(pos(255), name("a")), 1);
  EXPECT_EQ(compare(name("a"), name("ab")), 1);
  EXPECT_EQ(compare(name("b"), name("ab")), 2);
  EXPECT_TRUE(name("gain") == name("gain"));
  EXPECT_FALSE(pos(0) == pos(255));
  EXPECT_TRUE(ArgSpec() == pos(0));
  // Eight bytes hold the id of the alternative and the content follows: one byte 03 for this
  // position, and 78, the character code of x, for the name below.
  EXPECT_EQ(hex(fingerprint(pos(3))), "00 00 00 00 00 00 00 00 03");
  EXPECT_EQ(hex(fingerprint(name("x"))), "00 00 00 00 00 00 00 01 78");
  // The id is mixed in last, on top of the hash of the content.
  EXPECT_EQ(hash_value(name("x")), combine(get<dorn::ZelId>(name("x")).hash(), 1));
  ArgSpec p = pos(4);
  std::uint64_t const h = hash_value(p);
  EXPECT_EQ(h, combine(combine(0, 4), 0));
  EXPECT_EQ(get<ArgIndex>(p).hash().get(), combine(0, 4));
  // Stripping sets the stored hash to 0, yet hash_value still gives h, so the result does not
  // depend on what was stored.
  strip_annotation_inplace(p);
  EXPECT_EQ(get<ArgIndex>(p).hash().get(), 0u);
  EXPECT_EQ(hash_value(p), h);
}

TEST(TypeExprIdentity, DefaultsAndFingerprints) {
  TypeExpr const t;
  // The get below needs this alternative, so the test stops here if the id differs.
  ASSERT_EQ(t.id(), 0u);
  TypeCtor const& c = get<TypeCtor>(t);
  EXPECT_TRUE(c.dataType() == DataTypeExpr(ConcreteDataType(lang::core::type::LOGICAL)));
  EXPECT_TRUE(c.size() == SizeExpr(E()));
  EXPECT_TRUE(c.unit() == UnitExpr(UnitProduct()));
  EXPECT_EQ(hex(fingerprint(DataTypeExpr(ConcreteDataType(lang::core::type::DOUBLE)))),
            "00 00 00 00 00 00 00 00 00 00 00 03");
  // Fingerprints nest: first id 1 for the TypeExpr, then the whole fingerprint of pos(1), which is
  // id 0 and the byte 01.
  EXPECT_EQ(hex(fingerprint(TypeExpr(pos(1)))),
            "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 01");
  // The ArgSpec's own hash is the content of the TypeExpr.
  EXPECT_EQ(hash_value(TypeExpr(pos(1))), combine(hash_value(pos(1)), 1));
  EXPECT_EQ(hash_value(SizeExpr(val(1))), combine(hash_value(val(1)), 0));
  EXPECT_EQ(hash_value(DataTypeExpr(ConcreteDataType(lang::core::type::DOUBLE))),
            combine(combine(0, 3), 0));
}

TEST(TypeExprIdentity, SeparateEqualPartsAndSharedCopies) {
  // Each call builds new parts, so a and b share no record and their equality has to come from
  // content.
  auto make = [] { return TypeExpr(TypeCtor(DataTypeOf(targ(1)), SizeOf(targ(2)), unit_of(3))); };
  TypeExpr const a = make(), b = make();
  EXPECT_NE(get<TypeCtor>(a).identity(), get<TypeCtor>(b).identity());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(compare(a, b), 0);
  EXPECT_EQ(hash_value(a), hash_value(b));
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  EXPECT_EQ(compare(a, TypeExpr(pos(0))), 1);  // a constructor before an argument
  TypeExpr c = a;
  TypeExpr const d = c;
  // At this point c shares its record with a and d. Stripping has to give c a record of its own,
  // or the other two would change with it.
  strip_annotation_inplace(c);
  EXPECT_EQ(get<TypeCtor>(d).identity(), get<TypeCtor>(a).identity());
  EXPECT_NE(get<TypeCtor>(c).identity(), get<TypeCtor>(a).identity());
  EXPECT_TRUE(c == d);
  EXPECT_EQ(hash_value(c), hash_value(d));
}

TEST(TypeExprIdentity, DataTypeAndSizeOrders) {
  struct Case {
    DataTypeExpr a, b;
    // The expected result of compare; 0 also means that both equality checks must answer true.
    std::uint8_t want;
  };
  DataTypeExpr const common = CommonDataType(DataTypeOf(targ(1)), ConcreteDataType());
  std::vector<Case> const cases = {
      {ConcreteDataType(lang::core::type::LOGICAL), ConcreteDataType(lang::core::type::DOUBLE), 1},
      {ConcreteDataType(lang::core::type::DOUBLE), DataTypeOf(targ(1)), 1},
      {DataTypeOf(targ(2)), DataTypeOf(targ(1)), 2},
      {common, common, 0},
      {common, CommonDataType(DataTypeOf(targ(1)), ConcreteDataType()), 0},
      {common, CommonDataType(DataTypeOf(targ(1)), ConcreteDataType(lang::core::type::INDEX)), 1},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.want);
    EXPECT_EQ(c.a == c.b, c.want == 0);
    EXPECT_EQ(equal_ignore_annotation(c.a, c.b), c.want == 0);
  }
  // The alternative decides before the content, so val(9) sorts first although its position is
  // higher than 0.
  EXPECT_EQ(compare(SizeExpr(val(9)), SizeExpr(SizeOf(targ(0)))), 1);
}

TEST(UnitExprIdentity, EmptyProductAndTimeUnit) {
  UnitExpr const one;
  EXPECT_EQ(one.id(), 0u);
  EXPECT_TRUE(one == UnitExpr(UnitProduct(UnitExprs{})));
  // An empty product has no factors to add, so its fingerprint is just the eight id bytes. The
  // time unit has no content either and differs by its id, 5.
  EXPECT_EQ(hex(fingerprint(one)), "00 00 00 00 00 00 00 00");
  EXPECT_EQ(hash_value(one), combine(0xe6546b64ULL, 0));
  EXPECT_EQ(hex(fingerprint(UnitExpr(TimeUnit()))), "00 00 00 00 00 00 00 05");
  EXPECT_EQ(hash_value(UnitExpr(TimeUnit())), combine(0, 5));
  UnitPower const p;
  EXPECT_TRUE(p.base() == UnitExpr());
  // The exponent defaults to the number 0 and not to the empty tuple constant that E() gives.
  EXPECT_TRUE(p.exponent() == E(lang::core::Constant(0.0)));
}

// Units are compared by structure and not by mathematical value, so a one-factor product differs
// from its factor, and regrouping or swapping factors gives a different unit.
TEST(UnitExprIdentity, ProductsHaveNoNormalForm) {
  UnitExpr const a = unit_of(1), b = unit_of(2), c = TimeUnit();
  struct Case {
    char const* what;
    UnitExpr x, y;
  };
  std::vector<Case> const cases = {
      {"order", product({a, b}), product({b, a})},
      {"one factor", product({a}), a},
      {"nesting", product({a, b, c}), product({product({a, b}), c})},
      {"empty", product({}), product({a})},
      {"quotient sides", UnitQuotient(a, b), UnitQuotient(b, a)},
  };
  for (auto const& k : cases) {
    EXPECT_FALSE(k.x == k.y) << k.what;
    EXPECT_NE(compare(k.x, k.y), 0) << k.what;
    // Swapping the arguments must turn 1 into 2 and 2 into 1, which is what subtracting from 3
    // does. This works for unequal pairs only, as 0 would give 3.
    EXPECT_EQ(compare(k.x, k.y), 3 - compare(k.y, k.x)) << k.what;
    EXPECT_FALSE(equal_ignore_annotation(k.x, k.y)) << k.what;
    EXPECT_NE(fingerprint(k.x), fingerprint(k.y)) << k.what;
    EXPECT_NE(hash_value(k.x), hash_value(k.y)) << k.what;
  }
  EXPECT_EQ(compare(product({a}), product({a, b})), 1);  // a proper prefix first
}

TEST(UnitExprIdentity, EqualProductsFromDifferentBlocks) {
  UnitExpr const x = product({unit_of(1), TimeUnit()});
  UnitExpr const y = product({unit_of(1), TimeUnit()});
  auto const& px = get<UnitProduct>(x);
  auto const& py = get<UnitProduct>(y);
  EXPECT_NE(px.exprs().begin(), py.exprs().begin());
  EXPECT_TRUE(x == y);
  EXPECT_NE(px.hash().get(), 0u);
  EXPECT_EQ(px.hash().get(), py.hash().get());
  // The factor hashes are folded in order, starting from 0, and the result is then combined into
  // another 0. Swapping the factors therefore changes the order of the folding.
  EXPECT_EQ(px.hash().get(), combine(0, combine(combine(0, hash_value(unit_of(1))),
                                                hash_value(UnitExpr(TimeUnit())))));
}

TEST(UnitExprIdentity, StrippingOneCopyOfAQuotient) {
  UnitExpr a = UnitQuotient(unit_of(1), TimeUnit());
  UnitExpr const b = a;
  // The record that a and b share; b must still point to it after a is stripped.
  void const* rec = get<UnitQuotient>(b).identity();
  std::uint64_t const h = hash_value(a);
  strip_annotation_inplace(a);
  EXPECT_EQ(get<UnitQuotient>(b).identity(), rec);
  EXPECT_NE(get<UnitQuotient>(a).identity(), rec);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(hash_value(a), h);
  // A product's factor list is rebuilt; an empty one stays null.
  UnitExpr p = product({unit_of(1), unit_of(2)});
  UnitExpr const q = p;
  strip_annotation_inplace(p);
  EXPECT_NE(get<UnitProduct>(p).exprs().begin(), get<UnitProduct>(q).exprs().begin());
  EXPECT_TRUE(p == q);
  UnitExpr e;
  strip_annotation_inplace(e);
  // A use count of 0 shows that the empty product still has no list storage after stripping.
  EXPECT_EQ(get<UnitProduct>(e).exprs().use_count(), 0);
}

}  // namespace
