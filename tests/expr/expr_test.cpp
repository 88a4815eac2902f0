// The Expr variant, its leaves and the argument types: fixed hashes and
// fingerprints, ordering rules, the protocol properties over every
// alternative, and forged alternative indices.
#include "expr/node_samples.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace d2test;

// ---------------------------------------------------------------- fixed values

TEST(ExprLeaves, HashesAndFingerprintsOfLeavesAndArguments) {
  // Each row keeps the expected and the actual values side by side, all worked out while the table
  // is built, so the loop below only compares and a failure is labelled with the row's name.
  struct Case {
    char const* name;
    std::uint64_t hash;
    std::string fp;
    std::uint64_t actual_hash;
    std::string actual_fp;
  };
  Argument colon{Colon()};
  Argument end_arg{endx()};
  // A fingerprint is the alternative's index as eight big-endian bytes, then the payload. "string
  // ab" gives seven zero bytes, 0x01, 'a', 'b', with no quotes and no length. An Argument puts its
  // own index in front, so the end argument reads 0 (holds an Expr), then 2 (EndExpr), and EndExpr
  // adds nothing more.
  Case cases[] = {
      {"end", 0x9655e78b729fb15cULL, be64(2), hash_value(endx()), fingerprint(endx())},
      {"string ''", 0xf492b58c7dbfdc1dULL, be64(1), hash_value(s("")), fingerprint(s(""))},
      {"string ab", 0x507677eb8b07f08cULL, be64(1) + "ab", hash_value(s("ab")),
       fingerprint(s("ab"))},
      {"string it's", hash_value(s("it's")), be64(1) + "it's", hash_value(s("it's")),
       fingerprint(s("it's"))},
      {"colon argument", 0xbbddcb5b9bc10e60ULL, be64(1), hash_value(colon), fingerprint(colon)},
      {"end argument", combine(hash_value(endx()), 0), be64(0) + be64(2), hash_value(end_arg),
       fingerprint(end_arg)},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.actual_hash, c.hash) << c.name;
    EXPECT_EQ(c.actual_fp, c.fp) << c.name;
  }
}

TEST(ExprLeaves, NumberLiteralUsesTheFoundationHashAndItsText) {
  dorn::NumberString ten = num("-10.5e3");
  Expr e(ten);
  EXPECT_EQ(e.id(), 0u);
  // The expected hash is derived from the literal's own hash, so it follows that hash if it
  // changes.
  EXPECT_EQ(hash_value(e), combine(ten.hash(), 0));
  // The text goes in as written, so "-10.5e3" is not normalised to -10500.
  EXPECT_EQ(fingerprint(e), be64(0) + "-10.5e3");
}

TEST(ExprLeaves, DefaultExprHoldsTheDefaultNumberString) {
  Expr e;
  EXPECT_EQ(e.id(), 0u);
  EXPECT_TRUE(e == Expr(dorn::detail::NumberStringCheck{}()));
  Argument a;
  // This must stop the test on failure, because get on the next line throws when the Argument
  // holds another alternative.
  ASSERT_EQ(a.id(), 0u);
  EXPECT_TRUE(get<Expr>(a) == e);
}

TEST(ExprLeaves, Ordering) {
  struct Case {
    char const* name;
    Expr a, b;
    // The result of compare is 0 for equal, 1 when the first sorts before the second and 2 when it
    // sorts after.
    std::uint8_t expected;
  };
  // The alternative's index decides first (number 0, string 1, end 2), which is why 99 sorts
  // before an empty string. Within one alternative the text decides: "10" precedes "9" because '1'
  // is less than '9', whatever the numeric values. For strings 0x7f precedes 0x80 as 127 against
  // 128; read as signed bytes, 0x80 would be -128 and come first.
  Case cases[] = {
      {"10 before 9 (text order)", n("10"), n("9"), 1},
      {"1 before 1.0", n("1"), n("1.0"), 1},
      {"same number", n("1"), n("1"), 0},
      {"number before string", n("99"), s(""), 1},
      {"string before end", s("zz"), endx(), 1},
      {"end after string", endx(), s("a"), 2},
      {"end equals end", endx(), endx(), 0},
      {"strings as memcmp: bytes unsigned", s("\x7f"), s("\x80"), 1},
      {"string prefix first", s("ab"), s("abc"), 1},
      {"string longer last", s("abc"), s("ab"), 2},
      {"strings equal", s("ab"), s("ab"), 0},
      // Number texts compare bytes as signed values; both are plain ASCII here.
      {"number sign orders before digit", n("-1"), n("1"), 1},
  };
  for (auto const& c : cases) {
    // The operators must agree with compare. For an expected 1, only < and <= hold; for 0, only
    // ==, <= and >= do.
    EXPECT_EQ(compare(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(c.a == c.b, c.expected == 0) << c.name;
    EXPECT_EQ(c.a < c.b, c.expected == 1) << c.name;
    EXPECT_EQ(c.a > c.b, c.expected == 2) << c.name;
    EXPECT_EQ(c.a <= c.b, c.expected != 2) << c.name;
    EXPECT_EQ(c.a >= c.b, c.expected != 1) << c.name;
  }
}

TEST(ExprLeaves, SingleQuotedStringRecordAndNullPointer) {
  SingleQuotedString a("it's");
  EXPECT_EQ(a.string(), "it's");
  SingleQuotedString b(a);
  EXPECT_EQ(&a.string(), &b.string());  // copies share the record
  // A null pointer is refused with an exception instead of being taken as an empty text.
  EXPECT_THROW(SingleQuotedString(static_cast<char const*>(nullptr)), std::logic_error);
}

TEST(ExprLeaves, StringsBuiltSeparatelyAreEqualAndHashAlike) {
  // The two strings come from separate constructions, so equality here has to rest on the text and
  // not on a shared record.
  Expr a = s("same"), b = s("same");
  EXPECT_TRUE(a == b);
  EXPECT_EQ(hash_value(a), hash_value(b));
  EXPECT_EQ(fingerprint(a), fingerprint(b));
  EXPECT_FALSE(s("same") == s("Same"));
}

// ---------------------------------------------------------------- arguments

TEST(Arguments, ColonAndExpressionArguments) {
  Argument e{n("1")}, c{Colon()};
  // An expression is alternative 0 of Argument and a colon alternative 1, so an expression sorts
  // before a colon whatever it contains.
  EXPECT_EQ(compare(e, c), 1);
  EXPECT_EQ(compare(c, e), 2);
  EXPECT_EQ(compare(c, Argument(Colon())), 0);
  EXPECT_TRUE(c == Argument(Colon()));
  EXPECT_FALSE(c == e);
  EXPECT_TRUE(equal_ignore_annotation(c, Argument(Colon())));
  EXPECT_FALSE(equal_ignore_annotation(c, e));
  EXPECT_TRUE(Colon() == Colon());
  EXPECT_TRUE(EndExpr() == EndExpr());
  EXPECT_FALSE(Colon() < Colon());
}

TEST(Arguments, NullAndEmptyBlockAreTheSame) {
  Arguments null{};  // an empty initializer list gives the null vector
  Arguments emptied{Argument(n("1")), Argument(Colon())};
  emptied.erase(emptied.begin(), emptied.end());
  // Both checks are preconditions. If erase had dropped the block, everything below would compare
  // two null vectors and show nothing about an empty list that still owns storage.
  ASSERT_TRUE(emptied.empty());
  ASSERT_GT(emptied.capacity(), 0u);  // the private block is kept
  EXPECT_TRUE(null == emptied);
  EXPECT_EQ(compare(null, emptied), 0);
  // A list's hash is folded from a start value of 0, so with no elements that 0 is the result.
  EXPECT_EQ(hash_value(null), 0u);
  EXPECT_EQ(hash_value(emptied), 0u);
  EXPECT_TRUE(equal_ignore_annotation(null, emptied));
  // An empty list must write nothing at all to the sink, not even a length or a marker.
  std::string out;
  Sink sink = [&](char const* p, unsigned long k) { out.append(p, k); };
  incorporate_data(sink, null);
  incorporate_data(sink, emptied);
  EXPECT_TRUE(out.empty());
  strip_annotation_inplace(emptied);
  EXPECT_EQ(emptied.capacity(), 0u);  // stripping leaves an element-less list null
}

TEST(Arguments, ListsOrderLexicographically) {
  Arguments one{Argument(n("1"))};
  Arguments one_colon{Argument(n("1")), Argument(Colon())};
  Arguments two{Argument(n("2"))};
  // A list that is a prefix of another sorts first. Length does not outrank content: (1, :) still
  // precedes (2), because the first elements already differ.
  EXPECT_EQ(compare(one, one_colon), 1);
  EXPECT_EQ(compare(one_colon, one), 2);
  EXPECT_EQ(compare(one_colon, two), 1);
  // The fold starts at 0 and takes the elements from left to right, so their order affects the
  // hash.
  EXPECT_EQ(hash_value(one_colon),
            combine(combine(0, hash_value(one[0])), hash_value(Argument(Colon()))));
}

// ---------------------------------------------------------------- protocol properties

TEST(ExprProtocol, PropertiesOverEveryAlternative) {
  auto const& table = samples();
  // One slot for each alternative index, 0 to 7. The loop after the table walk fails if a slot was
  // not reached, so a new alternative needs both a larger array and a sample of its own.
  bool seen[8] = {};
  for (auto const& x : table) {
    Expr a = x.make(), b = x.make();
    seen[a.id()] = true;
    EXPECT_TRUE(a == b) << x.name;
    EXPECT_EQ(compare(a, b), 0) << x.name;
    EXPECT_EQ(hash_value(a), hash_value(b)) << x.name;
    EXPECT_EQ(hash_value(a), hash_value(a)) << x.name;  // cached value is the computed one
    EXPECT_EQ(fingerprint(a), fingerprint(b)) << x.name;
    EXPECT_TRUE(equal_ignore_annotation(a, b)) << x.name;
    Expr copy(a);
    EXPECT_TRUE(copy == a) << x.name;
  }
  for (bool s : seen) EXPECT_TRUE(s);

  // Every ordered pair is tried, each row with itself included, so both argument orders of compare
  // are exercised.
  for (auto const& x : table) {
    for (auto const& y : table) {
      Expr a = x.make(), b = y.make();
      std::uint8_t ab = compare(a, b), ba = compare(b, a);
      bool eq = a == b;
      std::string label = x.name + " vs " + y.name;
      EXPECT_EQ(eq, ab == 0) << label;
      EXPECT_EQ(eq, &x == &y) << label;  // the table holds no two equal trees
      EXPECT_EQ(ab == 1, ba == 2) << label;
      EXPECT_EQ(equal_ignore_annotation(a, b), eq) << label;
      // Unequal trees may in general share a hash. The check holds because the hashes of the rows
      // in this table differ, and a new sample has to keep that true.
      EXPECT_EQ(hash_value(a) == hash_value(b), eq) << label;
    }
  }
}

TEST(ExprProtocol, StripKeepsIdentityAndNeverTouchesSharingCopies) {
  for (auto const& x : samples()) {
    Expr original = x.make();
    // Hash and fingerprint are recorded before the strip and serve as the baseline for the
    // stripped tree and the original alike.
    std::uint64_t h = hash_value(original);
    std::string fp = fingerprint(original);
    Expr stripped = original;  // shares every record and list with original
    strip_annotation_inplace(stripped);
    EXPECT_TRUE(stripped == original) << x.name;
    EXPECT_EQ(compare(stripped, original), 0) << x.name;
    EXPECT_EQ(hash_value(stripped), h) << x.name;
    EXPECT_EQ(fingerprint(stripped), fp) << x.name;
    EXPECT_TRUE(equal_ignore_annotation(stripped, original)) << x.name;
    // The holder of the old storage sees it unchanged, and no longer shares it.
    EXPECT_EQ(hash_value(original), h) << x.name;
    EXPECT_EQ(fingerprint(original), fp) << x.name;
    // Equal contents cannot reveal sharing, so this walks both trees in step and compares
    // addresses. Both must still be alive, since freed storage could be handed out again at the
    // same address.
    expect_private(stripped, original);
    // Stripping twice, and stripping a tree nobody else holds, change nothing either.
    strip_annotation_inplace(stripped);
    EXPECT_TRUE(stripped == original) << x.name;
    // Here the strip meets records with no outside holder, unlike the shared copy above. The hash
    // h applies because a separately built equal tree hashes alike.
    Expr alone = x.make();
    strip_annotation_inplace(alone);
    EXPECT_EQ(hash_value(alone), h) << x.name;
  }
}

TEST(ExprProtocol, AssignmentAndSwap) {
  // The two sides hold different alternatives, so the swap has to exchange the kind of node as
  // well as its contents. The copies a0 and b0 keep the old values for comparison.
  Expr a = s("left"), b = bin(op::ADD, n("1"), n("2"));
  Expr a0 = a, b0 = b;
  swap(a, b);
  EXPECT_TRUE(a == b0);
  EXPECT_TRUE(b == a0);
  Expr& alias = a;
  a = alias;  // self-assignment through the by-value parameter
  EXPECT_TRUE(a == b0);
  a = b;
  EXPECT_TRUE(a == a0);
  Expr moved(std::move(b));
  EXPECT_TRUE(moved == a0);
  b = endx();  // a moved-from Expr may be assigned
  EXPECT_EQ(b.id(), 2u);
}

TEST(ExprProtocol, GetAndVisit) {
  Expr e = s("ab");
  EXPECT_EQ(get<StringExpr>(e).text().string(), "ab");
  // Asking for the wrong alternative gives a null pointer through get_if, but an exception through
  // get.
  EXPECT_EQ(get_if<OpExpr>(&e), nullptr);
  EXPECT_THROW(get<OpExpr>(e), dorn::BadGet);
  // The generic lambda has to compile for each alternative. As sizeof is at least 1, it returns 1
  // for whichever one is held, which shows that visit passes the result back.
  auto id = visit([](auto const& alt) { return sizeof(alt) > 0 ? 1 : 0; }, e);
  EXPECT_EQ(id, 1);
}

// ---------------------------------------------------------------- forged indices

TEST(ExprProtocol, ForgedIndexThrowsBadOrInvalidVisit) {
  using data2::core::detail::TestPeer;
  Expr bad = endx();
  // Valid indices run from 0 to 7, so 8 is the first one past the last alternative.
  TestPeer::set_index(bad, 8);
  Expr good = endx();
  // Returns the message of the exception, or a text that matches neither expected message when
  // nothing is thrown. An exception not derived from std::logic_error passes through and fails the
  // test.
  auto what = [](auto&& f) -> std::string {
    try {
      f();
    } catch (std::logic_error const& e) {
      return e.what();
    }
    return "no exception";
  };
  Sink sink = [](char const*, unsigned long) {};
  // Copying, moving and swapping report "bad visit", while the protocol functions below report
  // "invalid visit". The message thus tells which kind of dispatch met the index.
  EXPECT_EQ(what([&] { Expr c(bad); }), "bad visit");
  EXPECT_EQ(what([&] { Expr c(std::move(bad)); }), "bad visit");
  EXPECT_EQ(what([&] { swap(bad, good); }), "bad visit");
  // The forged index is tried on each side, because compare has to reject it even when the other
  // operand is valid.
  EXPECT_EQ(what([&] { compare(bad, good); }), "invalid visit");
  EXPECT_EQ(what([&] { compare(good, bad); }), "invalid visit");
  EXPECT_EQ(what([&] { (void)(bad == good); }), "invalid visit");
  EXPECT_EQ(what([&] { hash_value(bad); }), "invalid visit");
  EXPECT_EQ(what([&] { incorporate_data(sink, bad); }), "invalid visit");
  EXPECT_EQ(what([&] { strip_annotation_inplace(bad); }), "invalid visit");
  EXPECT_EQ(what([&] { equal_ignore_annotation(bad, good); }), "invalid visit");
  EXPECT_EQ(good.id(), 2u);  // the failed swap left both sides alone

  Argument bad_arg{Colon()};
  // Argument has only the alternatives 0 and 1, so 2 is already out of range.
  TestPeer::set_index(bad_arg, 2);
  EXPECT_EQ(what([&] { Argument c(bad_arg); }), "bad visit");
  EXPECT_EQ(what([&] { hash_value(bad_arg); }), "invalid visit");
  EXPECT_EQ(what([&] { compare(bad_arg, Argument(Colon())); }), "invalid visit");
  // Destroying a forged node does nothing; the payloads here own nothing.
}

TEST(ExprProtocol, SinkWithoutTargetThrowsAfterTheIndex) {
  // A sink without a target is not treated as a request to discard the bytes: the first write to
  // it throws.
  Sink empty;
  EXPECT_THROW(incorporate_data(empty, s("x")), std::bad_function_call);
}

}  // namespace
