// Every allocation of an operation is made to fail in turn: each failure must
// surface as std::bad_alloc, leak nothing and leave the arguments unchanged.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/optional.hpp>
#include <data2/core.hpp>
#include <units2/core/unit.hpp>

#include "alloc/alloc_hook.hpp"
#include "fingerprint.hpp"

namespace {

using Strings = dorn::SharedVector<std::string>;

// Long enough that every copy allocates.
std::string text(int i) { return "element number " + std::to_string(i) + " of a shared vector"; }

Strings strings(int n) {
  Strings v;
  for (int i = 0; i < n; ++i) v.push_back(text(i));
  return v;
}

std::vector<std::string> contents(Strings const& v) { return {v.begin(), v.end()}; }

// Each edit on its own: it completes, or it fails and the vector, and every
// vector sharing its block, keeps its old content.
TEST(AllocationFailure, SharedVectorEdits) {
  using Edit = void (*)(Strings&);
  struct Case {
    char const* name;
    int size;  // 2 fills a block of capacity 2 (growth), 3 leaves room in one of 5
    bool shared;
    Edit edit;
  };
  Edit const insert_one = [](Strings& v) { v.insert(v.begin() + 1, text(99)); };
  Edit const insert_three = [](Strings& v) { v.insert(v.end(), 3, text(99)); };
  Edit const push = [](Strings& v) { v.push_back(text(99)); };
  Edit const erase = [](Strings& v) { v.erase(v.begin()); };
  Edit const append = [](Strings& v) { v += strings(4); };
  Case const cases[] = {
      {"insert, room left", 3, false, insert_one}, {"insert, growing", 2, false, insert_one},
      {"insert, shared", 3, true, insert_one},     {"insert n, growing", 3, false, insert_three},
      {"insert n, shared", 3, true, insert_three}, {"push_back, growing", 2, false, push},
      {"push_back, shared", 3, true, push},        {"erase, shared", 3, true, erase},
      {"append, growing", 2, false, append},       {"append, shared", 3, true, append},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Strings v = strings(c.size);
    Strings const other = c.shared ? v : Strings();
    auto const before = contents(v);
    std::size_t const n = alloc_hook::fail_each_allocation(
        [&] {
          c.edit(v);
          alloc_hook::Pause pause;
          v = c.shared ? other : strings(c.size);  // the old content again, for the next round
        },
        [&] {
          EXPECT_EQ(contents(v), before);
          if (c.shared) {
            EXPECT_EQ(contents(other), before);
            EXPECT_EQ(v.begin(), other.begin());  // still the one shared block
          }
        });
    EXPECT_GT(n, 0u);
  }
}

// Elements that move as bytes grow a private block in place; a failed growth
// keeps the old block and content, private or shared.
TEST(AllocationFailure, SharedVectorGrowthOfPlainElements) {
  using Words = dorn::SharedVector<std::int64_t>;
  for (bool const shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "private");
    Words v{1, 2, 3};
    while (v.size() < v.capacity()) v.push_back(static_cast<std::int64_t>(v.size()) + 1);
    Words const other = shared ? v : Words();
    std::vector<std::int64_t> const before(v.begin(), v.end());
    std::int64_t const* block = v.begin();
    std::size_t const n = alloc_hook::fail_each_allocation(
        [&] {
          v.push_back(v.front());
          EXPECT_EQ(v.back(), 1);
          alloc_hook::Pause pause;
          v = shared ? other : Words(before.begin(), before.end());
          block = v.begin();
        },
        [&] {
          EXPECT_EQ(std::vector<std::int64_t>(v.begin(), v.end()), before);
          EXPECT_EQ(v.begin(), block);
          EXPECT_EQ(v.capacity(), before.size());
        });
    EXPECT_EQ(n, 1u);
  }
}

TEST(AllocationFailure, UnitText) {
  std::string const t = "kg*m^2/(s^2*A)";
  alloc_hook::fail_each_allocation(
      [&] {
        units2::core::Expr const u{units2::core::ContextGetter{}, units2::core::Factors(t)};
        EXPECT_TRUE(u.isValid());
      },
      [] {});
}

}  // namespace

namespace {

using namespace data2::core;

std::string sizeable_expression() {
  return "{a.b(c + 1, :, end) .* [1, 2, 3; 4, 5, 6]' - f('text', 'quoted'), 'kg*m/s^2'} + "
         "quorlex.ConcreteValue('double', 2, 1, 2, 2.5, 1e-3, 'm') ^ -2 || ~x.y(3).z";
}

TEST(AllocationFailure, ParseExpr) {
  std::string const text = sizeable_expression();
  std::string const copy = text;
  Expr const expected = parse_expr(text);
  std::size_t const n = alloc_hook::fail_each_allocation(
      [&] { EXPECT_EQ(parse_expr(text), expected); }, [&] { EXPECT_EQ(text, copy); },
      [](std::exception_ptr) { return false; });
  EXPECT_GT(n, 10u);
}

// A thread's first parse makes the thread's working storage; when that
// fails, the parse fails alone and the thread's next parse makes it.
TEST(AllocationFailure, FirstParseOfAThread) {
  std::string const text = "a.b(1, :) + 2";
  Expr const expected = parse_expr(text);
  std::thread([&] {
    // The first allocation registers the storage's destruction at the
    // thread's exit, the second makes it.
    alloc_hook::arm(2);
    EXPECT_THROW(parse_expr(text), std::bad_alloc);
    EXPECT_TRUE(alloc_hook::disarm());
    EXPECT_EQ(parse_expr(text), expected);
  }).join();
}

TEST(AllocationFailure, DiagnoseExpr) {
  std::string const text = sizeable_expression() + " 2";
  std::size_t const n = alloc_hook::fail_each_allocation(
      [&] {
        std::optional<SyntaxProblem> const p = diagnose_expr(text);
        EXPECT_TRUE(p && p->offset == text.size() - 1 && p->found == "2");
      },
      [] {});
  EXPECT_GT(n, 10u);
}

TEST(AllocationFailure, ResolveConcreteValues) {
  Expr const e = parse_expr(sizeable_expression());
  std::uint64_t const h = hash_value(e);
  ValueTokensToValue const reader;
  Expr const expected = resolve_concrete_values(e, reader);
  ASSERT_FALSE(expected == e);  // the concrete value was found
  alloc_hook::fail_each_allocation(
      [&] { EXPECT_EQ(resolve_concrete_values(e, reader), expected); },
      [&] { EXPECT_EQ(hash_value(parse_expr(sizeable_expression())), h); });
}

TEST(AllocationFailure, ValueTokensToValue) {
  std::vector<ValueToken> tokens = {StringValueToken("double"), NumericValueToken("3"),
                                    NumericValueToken("2"), NumericValueToken("1"),
                                    NumericValueToken("2")};
  for (int i = 0; i < 4; ++i) tokens.emplace_back(NumericValueToken(std::to_string(i) + ".25"));
  tokens.emplace_back(StringValueToken("km/h"));
  auto const before = tokens;
  ValueTokensToValue const reader;
  boost::optional<Value> const expected = reader(tokens);
  ASSERT_TRUE(expected);
  alloc_hook::fail_each_allocation(
      [&] {
        boost::optional<Value> const v = reader(tokens);
        EXPECT_TRUE(v && *v == *expected);
      },
      [&] { EXPECT_EQ(tokens, before); });
}

}  // namespace

namespace {

using namespace data2::core;

Value matrix(unsigned long rows, unsigned long cols, std::initializer_list<double> xs,
             char const* unit) {
  lang::core::Array<double> a(lang::core::ArraySize({rows, cols}));
  std::copy(xs.begin(), xs.end(), a.begin());
  return Value(ValueData(a),
               units2::core::Expr(units2::core::ContextGetter{}, units2::core::Factors(unit)));
}

// a(2:3, 4) = x grows a 3x2 array in mm to 3x4, converting x from m.
TEST(AllocationFailure, SubsasgnWithGrowth) {
  Value const target = matrix(3, 2, {1, 2, 3, 4, 5, 6}, "mm");
  Value const x = matrix(2, 1, {0.25, 0.5}, "m");
  RefArgs const subs = {RefArg(matrix(1, 2, {2, 3}, "1")), RefArg(matrix(1, 1, {4}, "1"))};
  std::string const t0 = d2test::fingerprint(target), x0 = d2test::fingerprint(x);
  Value const expected = subsasgn(target, subs, x);
  ASSERT_EQ(expected.data().size(), lang::core::ArraySize({3, 4}));
  alloc_hook::fail_each_allocation([&] { EXPECT_EQ(subsasgn(target, subs, x), expected); },
                                   [&] {
                                     EXPECT_EQ(d2test::fingerprint(target), t0);
                                     EXPECT_EQ(d2test::fingerprint(x), x0);
                                   });
}

// Assignments that copy only part of the target, or none of it.
TEST(AllocationFailure, SubsasgnInPlaceOfTheTarget) {
  Value const target = matrix(2, 3, {1, 2, 3, 4, 5, 6}, "mm");
  RefArg const colon{RefColon()};
  struct Case {
    char const* name;
    RefArgs subs;
    Value x;
  };
  Case const cases[] = {
      {"a(:, [1 3]) = x",
       {colon, RefArg(matrix(1, 2, {1, 3}, "1"))},
       matrix(2, 2, {0.25, 0.5, 0.75, 1}, "m")},
      {"a(:) = x", {colon}, matrix(1, 6, {1, 2, 3, 4, 5, 6}, "m")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const t0 = d2test::fingerprint(target), x0 = d2test::fingerprint(c.x);
    Value const expected = subsasgn(target, c.subs, c.x);
    alloc_hook::fail_each_allocation([&] { EXPECT_EQ(subsasgn(target, c.subs, c.x), expected); },
                                     [&] {
                                       EXPECT_EQ(d2test::fingerprint(target), t0);
                                       EXPECT_EQ(d2test::fingerprint(c.x), x0);
                                     });
  }
}

}  // namespace
