// The composite nodes: operand counts, matrix rows, variable references, unit
// bindings, concrete values and the hashes each one is built from.
#include "expr/node_samples.hpp"

#include <data2/core/messages.hpp>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace d2test;
using resource_core::MsgArgument;

// ---------------------------------------------------------------- OpExpr

TEST(OpExpr, WrongOperandCountThrowsInvalidNumberOfOperands) {
  // Each build is a lambda without captures held as a function pointer, so the faulty node is made
  // only when the loop calls it inside the try block. The last three fields are the message
  // arguments in order: operator name, operands wanted, operands given.
  struct Case {
    char const* name;
    void (*build)();
    std::string op;
    std::int64_t arity, count;
  };
  Case cases[] = {
      {"add of one", [] { OpExpr(op::ADD, n("1")); }, "add", 2, 1},
      {"colon3 of two", [] { OpExpr(op::COLON3, n("1"), n("2")); }, "colon3", 3, 2},
      {"trans of two", [] { OpExpr(op::TRANS, n("1"), n("2")); }, "trans", 1, 2},
      {"uminus of three", [] { OpExpr(op::UMINUS, n("1"), n("2"), n("3")); }, "uminus", 1, 3},
      {"colon2 of three", [] { OpExpr(op::COLON2, n("1"), n("2"), n("3")); }, "colon2", 2, 3},
      {"oror list of one", [] { OpExpr(op::OROR, Expressions1<Expr>{n("1")}); }, "oror", 2, 1},
  };
  for (auto const& c : cases) {
    try {
      c.build();
      ADD_FAILURE() << c.name << ": no exception";
    } catch (dorn::MessageException const& e) {
      EXPECT_EQ(e.component(), "tarvon:common:data2:core:expr") << c.name;
      EXPECT_EQ(e.key(), "InvalidNumberOfOperands") << c.name;
      // MsgArgument is a variant, and variants are equal only when they hold the same alternative.
      // The counts are std::int64_t for that reason: the type of each argument is checked as well
      // as its value.
      EXPECT_EQ(e.arguments(), (std::vector<MsgArgument>{MsgArgument(c.op), MsgArgument(c.arity),
                                                         MsgArgument(c.count)}))
          << c.name;
    }
  }
}

// NOT takes one operand, so a list of two is refused. The caller still holds its list, and the
// failed constructor must give back any share it took, or use_count would stay raised.
TEST(OpExpr, RejectedListIsLeftAsItWas) {
  Expressions1<Expr> list{n("1"), n("2")};
  long before = list.use_count();
  EXPECT_THROW(OpExpr(op::NOT, list), dorn::MessageException);
  EXPECT_EQ(list.use_count(), before);
  EXPECT_EQ(list.size(), 2u);
}

// An id outside the enumeration has no arity; the table refuses it before any
// list is built.
TEST(OpExpr, IdOutsideTheTableIsRefused) {
  EXPECT_THROW(OpExpr(op::Id(-1), n("1")), std::out_of_range);
  EXPECT_THROW(OpExpr(op::Id(op::count), Expressions1<Expr>{n("1")}), std::out_of_range);
}

TEST(OpExpr, BuildsWithTheRightCountsAndSharesTheList) {
  Expressions1<Expr> list{n("1"), n("2"), n("3")};
  OpExpr c3(op::COLON3, list);
  // Equal begin pointers mean one shared block; comparing the elements would also pass for a copy.
  EXPECT_EQ(c3.operands().begin(), list.begin());
  // Copying the node shares the list: one more holder, no new block.
  Expr e(c3);
  // Read after c3 and e exist, so the one extra holder below can only be copy.
  long holders = list.use_count();
  Expr copy = e;
  EXPECT_EQ(list.use_count(), holders + 1);
  EXPECT_EQ(get<OpExpr>(copy).operands().begin(), list.begin());
  EXPECT_EQ(c3.id(), op::COLON3);
  OpExpr neg(op::UMINUS, n("1"));
  ASSERT_EQ(neg.operands().size(), 1u);
  OpExpr sum(op::ADD, n("1"), n("2"));
  EXPECT_TRUE(sum.operands()[1] == n("2"));
}

TEST(OpExpr, HashAndFingerprintFollowOperatorThenOperands) {
  Expr a = n("1"), b = var("x");
  Expr sum = bin(op::ADD, a, b);
  // 13 is the number of ADD and 3 the number that marks an OpExpr. The hash takes the operator,
  // then the hash of the operand list (folded in order from 0), and the node number last. The
  // fingerprint puts the node number first, then the operator in four bytes, then the operands.
  std::uint64_t content =
      combine(combine(0, 13), combine(combine(0, hash_value(a)), hash_value(b)));
  EXPECT_EQ(hash_value(sum), combine(content, 3));
  EXPECT_EQ(fingerprint(sum),
            be64(3) + std::string("\0\0\0\x0d", 4) + fingerprint(a) + fingerprint(b));
}

TEST(OpExpr, OperandsAreNeverRegrouped) {
  Expr l = bin(op::SUB, bin(op::SUB, var("a"), var("b")), var("c"));
  Expr r = bin(op::SUB, var("a"), bin(op::SUB, var("b"), var("c")));
  EXPECT_FALSE(l == r);
  EXPECT_NE(compare(l, r), 0);
  // Operators order by their number before operands are looked at.
  EXPECT_EQ(compare(bin(op::POWER, n("9"), n("9")), bin(op::ADD, n("1"), n("1"))), 1);
}

// ---------------------------------------------------------------- VarEntry, VarExpr

TEST(VarExpr, PlainNameAndEmptyCallDiffer) {
  Expr x = var("x"), x_call = call("x", Arguments());
  // compare gives 0 for equal, 1 when the left side sorts first and 2 when the right side does; it
  // is not a signed result. A plain name sorts before the same name with an empty list.
  EXPECT_EQ(compare(x, x_call), 1);
  EXPECT_EQ(compare(x_call, x), 2);
  EXPECT_FALSE(x == x_call);
  EXPECT_FALSE(equal_ignore_annotation(x, x_call));
  EXPECT_NE(hash_value(x), hash_value(x_call));
  // The fingerprint does not record whether there is an argument list, so x and x() share one.
  // Equal fingerprints therefore do not prove equal trees.
  EXPECT_EQ(fingerprint(x), fingerprint(x_call));
  EXPECT_EQ(fingerprint(x), be64(4) + "x");
}

TEST(VarExpr, EntryHashes) {
  dorn::ZelId x = zid("x");
  // The second part of an entry's hash is all ones when there is no argument list, and the list's
  // own hash otherwise. An empty list hashes to its seed, 0, which keeps x and x() apart.
  std::uint64_t plain = combine(combine(0, x.hash()), ~std::uint64_t{0});
  std::uint64_t empty_call = combine(combine(0, x.hash()), 0);
  EXPECT_EQ(hash_value(var("x")), combine(combine(0, combine(0, plain)), 4));
  EXPECT_EQ(hash_value(call("x", Arguments())), combine(combine(0, combine(0, empty_call)), 4));
}

TEST(VarExpr, Constructors) {
  VarEntry a(zid("a"), boost::optional<Arguments>());
  VarEntry b(zid("b"), Argument(n("1")), Argument(Colon()));
  VarEntry c(zid("c"), Argument(n("1")), Argument(n("2")), Argument(n("3")));
  EXPECT_FALSE(a.arguments());
  ASSERT_TRUE(b.arguments());
  EXPECT_EQ(b.arguments()->size(), 2u);
  EXPECT_EQ(c.arguments()->size(), 3u);

  Expressions<VarEntry> ab = a + b;
  ASSERT_EQ(ab.size(), 2u);
  EXPECT_EQ(ab[0].id(), zid("a"));

  VarExpr three(a, b, c);
  ASSERT_EQ(three.entries().size(), 3u);
  EXPECT_EQ(three.entries()[2].id(), zid("c"));
  EXPECT_TRUE(Expr(VarExpr(a, b)) == Expr(VarExpr(Expressions1<VarEntry>(ab))));

  // A proxy's text is one identifier; it is not split at dots.
  dorn::ZelId gain = zid("gain");
  VarExpr by_ref{dorn::StringProxy<dorn::ZelId>(std::cref(gain))};
  VarExpr by_value{dorn::StringProxy<dorn::ZelId>(gain)};
  ASSERT_EQ(by_ref.entries().size(), 1u);
  EXPECT_EQ(by_ref.entries()[0].id(), gain);
  EXPECT_FALSE(by_ref.entries()[0].arguments());
  EXPECT_TRUE(Expr(by_ref) == Expr(by_value));
  // Expressions1 refuses an empty list itself, so the throw comes while the argument is built,
  // before a VarExpr constructor runs.
  EXPECT_THROW(VarExpr(Expressions1<VarEntry>(Expressions<VarEntry>())),
               lang::core::InvalidExpressions1);
}

TEST(VarExpr, OrderingOfEntries) {
  struct Case {
    char const* name;
    Expr a, b;
    std::uint8_t expected;
  };
  Expr ab = Expr(VarExpr(VarEntry(zid("a"), boost::optional<Arguments>()),
                         VarEntry(zid("b"), boost::optional<Arguments>())));
  // Some rows have a later part that points the other way, to show which rule decides: a(2) sorts
  // before b(1) although 2 follows 1, and "ab" sorts before "b" although it is longer.
  Case cases[] = {
      {"prefix path first", var("a"), ab, 1},
      {"identifier bytes", var("ab"), var("b"), 1},
      {"identifier prefix", var("a"), var("ab"), 1},
      {"arguments after identifier", call("a", Arguments{Argument(n("2"))}),
       call("b", Arguments{Argument(n("1"))}), 1},
      {"expression argument before colon", call("a", Arguments{Argument(n("1"))}),
       call("a", Arguments{Argument(Colon())}), 1},
      {"equal calls", call("f", Arguments{Argument(n("1"))}),
       call("f", Arguments{Argument(n("1"))}), 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(c.a == c.b, c.expected == 0) << c.name;
  }
}

// ---------------------------------------------------------------- Row, MatrixExpr

TEST(MatrixExpr, DropsEmptyRowsAndSharesAListWithoutThem) {
  // The braces keep none a variable; with parentheses the language would read it as the
  // declaration of a function.
  Row a(var("a")), b(var("b")), none{Expressions<Expr>()};
  MatrixExpr m(a, none, b);
  ASSERT_EQ(m.rows().size(), 2u);
  EXPECT_TRUE(Expr(m) == Expr(MatrixExpr(a, b)));

  EXPECT_EQ(MatrixExpr(none, none).rows().capacity(), 0u);  // the null list
  EXPECT_EQ(MatrixExpr(none).rows().size(), 0u);
  EXPECT_TRUE(Expr(MatrixExpr(none)) == Expr(MatrixExpr(Expressions<Row>())));

  Expressions<Row> full = a + b;
  MatrixExpr shared(full);
  EXPECT_EQ(shared.rows().begin(), full.begin());
  // Joining rows keeps the empty one; the MatrixExpr constructor does the filtering. with_gap thus
  // has three rows, and the constructor must build a new list of two instead of sharing this one.
  Expressions<Row> with_gap = a + none;
  with_gap.push_back(b);
  MatrixExpr fresh(with_gap);
  EXPECT_NE(fresh.rows().begin(), with_gap.begin());
  EXPECT_EQ(with_gap.size(), 3u);  // the given list is not changed
}

TEST(MatrixExpr, RowHashesAndFingerprint) {
  Expr a = var("a"), b = var("b"), c = var("c");
  Expr ab_c(MatrixExpr(Row(a, b), Row(c)));
  Expr a_bc(MatrixExpr(Row(a), Row(b, c)));
  // Row ends leave no mark in the fingerprint: [a, b; c] and [a; b, c] both give a, b, c in a
  // line. Equality and compare do tell them apart.
  EXPECT_EQ(fingerprint(ab_c), fingerprint(a_bc));
  EXPECT_EQ(fingerprint(ab_c), be64(5) + fingerprint(a) + fingerprint(b) + fingerprint(c));
  EXPECT_FALSE(ab_c == a_bc);
  EXPECT_NE(compare(ab_c, a_bc), 0);
  // A row's hash is its elements folded from 0, wrapped in one more combine. The row hashes are
  // folded the same way, and 5 marks a MatrixExpr. With no rows the list hash stays at its seed,
  // 0.
  std::uint64_t row1 = combine(0, combine(combine(0, hash_value(a)), hash_value(b)));
  std::uint64_t row2 = combine(0, combine(0, hash_value(c)));
  EXPECT_EQ(hash_value(ab_c), combine(combine(0, combine(combine(0, row1), row2)), 5));
  EXPECT_EQ(hash_value(Expr(MatrixExpr(Expressions<Row>()))), combine(combine(0, 0), 5));
}

TEST(MatrixExpr, RowsJoinAndKeepTheirOrder) {
  Row r1(n("1"), n("2"), n("3")), r2(n("4"));
  Expressions<Row> rows = r1 + r2;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].exprs().size(), 3u);
  MatrixExpr m(r1, r2, Row(n("5")));
  ASSERT_EQ(m.rows().size(), 3u);
  EXPECT_TRUE(m.rows()[2].exprs()[0] == n("5"));
  // Same rows, same order: equal; a different split of the same elements is not.
  EXPECT_TRUE(Expr(m) == Expr(MatrixExpr(Row(n("1"), n("2"), n("3")), Row(n("4")), Row(n("5")))));
  EXPECT_EQ(compare(Expr(MatrixExpr(Row(n("1")))), Expr(MatrixExpr(Row(n("1"), n("2"))))), 1);
}

// ---------------------------------------------------------------- UnitBindExpr

TEST(UnitBindExpr, SeparateRecordsWithEqualContentAreEqual) {
  Expr a = unitbind(bin(op::ADD, var("x"), n("1")), "m/s");
  Expr b = unitbind(bin(op::ADD, var("x"), n("1")), "m/s");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(compare(a, b), 0);
  EXPECT_EQ(hash_value(a), hash_value(b));
  auto const& u = get<UnitBindExpr>(a);
  EXPECT_EQ(u.unitStr().view(), "m/s");
  EXPECT_TRUE(u.expr() == bin(op::ADD, var("x"), n("1")));
  units2::core::ExprString text("m/s");
  // The unit enters the hash through its text, after the expression and before 6, the number that
  // marks a UnitBindExpr.
  EXPECT_EQ(hash_value(a), combine(combine(combine(0, hash_value(u.expr())), text.hash()), 6));
  EXPECT_EQ(fingerprint(a), be64(6) + fingerprint(u.expr()) + "m/s");
}

TEST(UnitBindExpr, Ordering) {
  struct Case {
    char const* name;
    Expr a, b;
    std::uint8_t expected;
  };
  // In the first row 1 against 2 decides although "s" follows "m": the unit only breaks ties.
  Case cases[] = {
      {"expression first", unitbind(n("1"), "s"), unitbind(n("2"), "m"), 1},
      {"then unit bytes", unitbind(n("1"), "m"), unitbind(n("1"), "s"), 1},
      {"unit prefix", unitbind(n("1"), "m"), unitbind(n("1"), "m/s"), 1},
      {"equal", unitbind(n("1"), "m"), unitbind(n("1"), "m"), 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(c.a == c.b, c.expected == 0) << c.name;
    EXPECT_EQ(equal_ignore_annotation(c.a, c.b), c.expected == 0) << c.name;
  }
}

// ---------------------------------------------------------------- ConcreteValueExpr

TEST(ConcreteValueExpr, IdentityFollowsDataThenUnit) {
  Expr m = dbl({2.5}, "m"), plain = dbl({2.5}), other = dbl({3.5}, "m");
  EXPECT_TRUE(m == dbl({2.5}, "m"));
  EXPECT_FALSE(m == plain);
  EXPECT_FALSE(m == other);
  EXPECT_EQ(compare(m, other), 1);
  EXPECT_EQ(compare(m, m), 0);
  auto const& v = get<ConcreteValueExpr>(m).value();
  // Data and unit are first hashed as a pair, and that one result is folded into the content
  // before 7, the number of a ConcreteValueExpr. This is one combine more than a UnitBindExpr has.
  std::uint64_t content =
      combine(0, combine(combine(0, hash_value(v.data())), units2::core::hash_value(v.unit())));
  EXPECT_EQ(hash_value(m), combine(content, 7));

  std::string expected = be64(7);
  Sink sink = [&](char const* p, unsigned long k) { expected.append(p, k); };
  incorporate_data(sink, v.data());
  units2::core::incorporate_data(sink, v.unit());
  EXPECT_EQ(fingerprint(m), expected);

  // A value built around the same record shares it, and so do copies.
  ConcreteValueExpr c(v);
  EXPECT_TRUE(c.value().same_record(v));
  // v refers into m, so m has to stay alive here. The count is taken after c exists, which leaves
  // copy as the only new holder.
  long holders = v.use_count();
  Expr copy = m;
  EXPECT_EQ(v.use_count(), holders + 1);
}

TEST(ConcreteValueExpr, ClassPathIsMadeOnceAndKept) {
  auto const& path = ConcreteValueExpr::ctor();
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].view(), "quorlex");
  EXPECT_EQ(path[1].view(), "ConcreteValue");
  EXPECT_EQ(&ConcreteValueExpr::ctor(), &path);
}

}  // namespace
