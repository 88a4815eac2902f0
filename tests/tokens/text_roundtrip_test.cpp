// A concrete value through text: printed, parsed, resolved.
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/resolve.hpp>

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "global_locale.hpp"
#include "values.hpp"

namespace data2::core {
namespace {

using testing::make_value;

// The stream is created on each call and takes the global locale current at that moment, which
// lets the grouping test print the same value under two locales.
std::string text_of(Expr const& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

// Runs the whole chain: wrap, print, parse, resolve. The result is a ConcreteValueExpr if the
// reference resolved, and otherwise still the parsed reference.
Expr through_text(Value const& v) {
  return resolve_concrete_values(parse_expr(text_of(ConcreteValueExpr(v))), ValueTokensToValue());
}

// Fixes the exact text: type name, number of dimensions (2), extents 1 and 1, the element, then
// the unit. The handwritten texts in the later tests follow this layout.
TEST(ConcreteValueText, PrintsAsTheClassPathCall) {
  EXPECT_EQ(text_of(ConcreteValueExpr(make_value<double>({1, 1}, {2.5}, "m"))),
            "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')");
}

// Non-negative numbers and a valid unit come back as an equal concrete value,
// for every element type, the sizes that matter and both kinds of unit.
TEST(ConcreteValueText, RoundTrip) {
  std::vector<std::vector<unsigned long>> const sizes = {{0, 0}, {1, 1}, {2, 3}, {2, 3, 4}};
  std::vector<Value> values;
  for (auto const& dims : sizes) {
    // Product of the extents, so {0, 0} leaves the four element lists empty and {2, 3, 4} fills 24
    // entries.
    std::size_t n = 1;
    for (auto d : dims) n *= d;
    std::vector<bool> logical;
    std::vector<int> integer;
    std::vector<unsigned long> index;
    std::vector<double> real;
    // Every number is non-negative, since a minus sign would keep the reference unresolved. The
    // doubles mix 1e300 and 5e-324 with multiples of 0.1; for i = 3 the product is
    // 0.30000000000000004, which comes back equal only if enough digits are printed.
    for (std::size_t i = 0; i < n; ++i) {
      logical.push_back(i % 2 == 0);
      integer.push_back(static_cast<int>(i) * 1000 + std::numeric_limits<int>::max() % 7);
      index.push_back(std::numeric_limits<unsigned long>::max() - i);
      real.push_back(i % 3 == 0 ? 0.1 * i : i % 3 == 1 ? 1e300 : 5e-324);
    }
    values.push_back(make_value<bool>(dims, logical));
    values.push_back(make_value<int>(dims, integer));
    values.push_back(make_value<unsigned long>(dims, index));
    values.push_back(make_value<double>(dims, real));
    values.push_back(make_value<double>(dims, real, "kg*m^2/s^2"));
  }
  // Positive infinity and NaN print as words, not digits, and still have to parse as number
  // tokens.
  values.push_back(make_value<double>({1, 2}, {INFINITY, NAN}, "s"));
  for (auto const& v : values) {
    Expr const r = through_text(v);
    auto const* c = get_if<ConcreteValueExpr>(&r);
    ASSERT_NE(c, nullptr) << text_of(ConcreteValueExpr(v)) << " gave " << text_of(r);
    EXPECT_EQ(c->value(), v) << text_of(ConcreteValueExpr(v));
  }
}

// Under a global locale that groups digits, a printed concrete value still
// parses and resolves to an equal value, and its text is the classic one.
TEST(ConcreteValueText, RoundTripUnderAGroupingLocale) {
  constexpr unsigned long kMaxIndex = std::numeric_limits<unsigned long>::max();
  // Numbers of 1000 and more appear as elements, as extents and as a unit exponent, so grouping in
  // any of these places would show. The {1000, 0} value has no elements and tests the extent
  // alone.
  std::vector<Value> const values = {
      make_value<int>({1, 3}, {1000, 1234567, std::numeric_limits<int>::max()}),
      make_value<unsigned long>({1, 2}, {1000, kMaxIndex}),
      make_value<bool>({1000, 0}, {}),
      make_value<bool>({1, 1000}, std::vector<bool>(1000, true)),
      make_value<double>({1000, 1}, std::vector<double>(1000, 1234.5), "m^1000"),
      make_value<unsigned long>({1, 1, 1000}, std::vector<unsigned long>(1000, 65536)),
  };
  for (auto const& locale : d2test::grouping_locales()) {
    for (auto const& v : values) {
      // Printed before the scope below begins, so it is the reference text of the classic locale.
      std::string const classic = text_of(ConcreteValueExpr(v));
      d2test::GlobalLocale const scope(locale.locale);
      std::string const text = text_of(ConcreteValueExpr(v));
      // With a comma as separator, a grouped 1000 would print as 1,000 and parse as two arguments,
      // so the text has to be free of grouping.
      EXPECT_EQ(text, classic) << locale.name;
      Expr const r = resolve_concrete_values(parse_expr(text), ValueTokensToValue());
      auto const* c = get_if<ConcreteValueExpr>(&r);
      // The texts here can hold a thousand elements; a message shows the first 80 characters.
      ASSERT_NE(c, nullptr) << locale.name << ": " << text.substr(0, 80);
      EXPECT_EQ(c->value(), v) << locale.name << ": " << text.substr(0, 80);
    }
  }
}

// Text printed under de_DE before integers were written in the classic form
// ("1.000" for 1000) still resolves there; under the classic locale such a
// number is no integer text, as it never was.
TEST(ConcreteValueText, GroupedTextWrittenBeforeStillResolves) {
  std::locale german;
  try {
    // The named constructor throws std::runtime_error when the system does not have the locale;
    // the test is then skipped, not failed.
    german = std::locale("de_DE.UTF-8");
  } catch (std::runtime_error const&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine";
  }
  std::string extent_text = "quorlex.ConcreteValue('index', 2, 1, 1.000";
  // Even positions get 65.536 and odd ones 7. The vector below builds the same sequence as
  // numbers, so the two loops must change together.
  for (int i = 0; i < 1000; ++i) extent_text += i % 2 ? ", 7" : ", 65.536";
  extent_text += ", '1')";
  std::vector<unsigned long> elements(1000, 7);
  for (std::size_t i = 0; i < elements.size(); i += 2) elements[i] = 65536;
  struct Case {
    std::string text;
    Value value;
  };
  Case const cases[] = {
      {"quorlex.ConcreteValue('integer', 2, 1, 2, 1.000, 12, '1')",
       make_value<int>({1, 2}, {1000, 12})},
      {"quorlex.ConcreteValue('double', 2, 1.000, 0, 'm')", make_value<double>({1000, 0}, {}, "m")},
      {extent_text, make_value<unsigned long>({1, 1000}, elements)},
  };
  for (auto const& c : cases) {
    // Parsed once, outside the German scope. The tree keeps the number as text, so the same tree
    // resolves under one locale and throws under the other.
    Expr const parsed = parse_expr(c.text);
    {
      d2test::GlobalLocale const scope(german);
      Expr const r = resolve_concrete_values(parsed, ValueTokensToValue());
      auto const* cv = get_if<ConcreteValueExpr>(&r);
      ASSERT_NE(cv, nullptr) << c.text.substr(0, 80);
      EXPECT_EQ(cv->value(), c.value) << c.text.substr(0, 80);
    }
    // Runs after the scope has ended: read the classic way, 1.000 is no integer text, and the
    // error comes out instead of an unresolved reference.
    EXPECT_THROW(resolve_concrete_values(parsed, ValueTokensToValue()), boost::bad_lexical_cast)
        << c.text.substr(0, 80);
  }
}

// A "-" prints before negative numbers and parses as a unary minus, which is
// not a literal token: the reference stays, and it prints as it was.
TEST(ConcreteValueText, NegativeNumbersStayReferences) {
  // One negative element is enough to keep the whole reference, as in {3, -5}. Negative zero and
  // negative infinity count too, because their sign is printed.
  std::vector<Value> const values = {
      make_value<int>({1, 2}, {3, -5}),
      make_value<double>({1, 1}, {-0.0}),
      make_value<double>({1, 1}, {-INFINITY}, "m"),
  };
  for (auto const& v : values) {
    std::string const text = text_of(ConcreteValueExpr(v));
    Expr const r = through_text(v);
    EXPECT_NE(get_if<VarExpr>(&r), nullptr) << text;
    // Although nothing was resolved, the text is unchanged, so a value with negative numbers loses
    // nothing when printed again.
    EXPECT_EQ(text_of(r), text);
  }
}

TEST(ConcreteValueText, ParsedReferences) {
  struct Case {
    char const* text;
    char const* resolved;  // printed form of the result
    bool concrete;         // the whole result is a concrete value
  };
  // The row with 'extra' shows that resolving can change the text: the reader ignores tokens after
  // the unit, so the new value prints without them. In the f(...) row the argument resolves, but
  // the root is still a reference, hence false.
  Case const cases[] = {
      {"quorlex.ConcreteValue()", "quorlex.ConcreteValue()", false},
      {"quorlex.ConcreteValue(1, 2)", "quorlex.ConcreteValue(1, 2)", false},
      {"quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')",
       "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')", true},
      {"quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm', 'extra')",
       "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')", true},
      {"f(quorlex.ConcreteValue('index', 2, 1, 1, 4, '1'), :)",
       "f(quorlex.ConcreteValue('index', 2, 1, 1, 4, '1'), :)", false},
      {"quorlex(1).ConcreteValue('x')", "quorlex(1).ConcreteValue('x')", false},
      {"a.quorlex.ConcreteValue('x')", "a.quorlex.ConcreteValue('x')", false},
  };
  for (auto const& c : cases) {
    Expr const r = resolve_concrete_values(parse_expr(c.text), ValueTokensToValue());
    EXPECT_EQ(text_of(r), c.resolved) << c.text;
    // Needed beside the text check, because a resolved value and its reference print alike.
    EXPECT_EQ(get_if<ConcreteValueExpr>(&r) != nullptr, c.concrete) << c.text;
  }
}

TEST(ConcreteValueText, ResolvesInsideCompositeText) {
  std::string const cv = "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')";
  Value const v = make_value<double>({1, 1}, {2.5}, "m");
  Expr const c = ConcreteValueExpr(v);
  Expr const r = resolve_concrete_values(
      parse_expr("[1, " + cv + "; x, " + cv + "] + {" + cv + ", 'km'} * f(" + cv + ")"),
      ValueTokensToValue());
  std::string const expected_text =
      "[1, " + cv + "; x, " + cv + "] + {" + cv + ", 'km'} * f(" + cv + ")";
  // The printed text cannot tell a concrete value from the reference; count
  // the concrete values in the tree instead.
  std::function<int(Expr const&)> count = [&](Expr const& e) -> int {
    // A wrong value counts 100, so it can never be part of a total of 4.
    if (auto const* cc = get_if<ConcreteValueExpr>(&e)) return cc->value() == v ? 1 : 100;
    if (auto const* o = get_if<OpExpr>(&e)) {
      int n = 0;
      for (auto const& x : o->operands()) n += count(x);
      return n;
    }
    if (auto const* m = get_if<MatrixExpr>(&e)) {
      int n = 0;
      for (auto const& row : m->rows())
        for (auto const& x : row.exprs()) n += count(x);
      return n;
    }
    if (auto const* u = get_if<UnitBindExpr>(&e)) return count(u->expr());
    if (auto const* var = get_if<VarExpr>(&e)) {
      int n = 0;
      // An entry such as a plain name has no argument list, so the list is tested before it is
      // read. Arguments that are not expressions, such as a colon, are passed over.
      for (auto const& en : var->entries())
        if (en.arguments())
          for (auto const& a : *en.arguments())
            if (auto const* x = get_if<Expr>(&a)) n += count(*x);
      return n;
    }
    return 0;
  };
  // Two in the matrix, one in the unit binding and one in the call to f. Without resolution the
  // count would be 0 while the text below still matched.
  EXPECT_EQ(count(r), 4);
  EXPECT_EQ(text_of(r), expected_text);
}

// The deepest tree the parser gives resolves on a thread with 1 MiB of stack.
// Only the resolution runs there; the result is checked and released here.
TEST(ConcreteValueText, DeepTreeOnSmallStack) {
  std::string const cv = "quorlex.ConcreteValue('double', 2, 1, 1, 1, '1')";
  std::string text = cv;
  // Adds max_parse_depth - 3 calls around the value; with a limit of 10, i runs from 0 to 6 and
  // gives seven. Adding 3 to i avoids a subtraction on unsigned numbers.
  for (std::size_t i = 0; i + 3 < max_parse_depth; ++i) text = "f(" + text + ")";
  // Carries input and result through the single void pointer that a pthread start routine takes.
  // The result starts empty, so a thread that stored nothing is noticed after the join.
  struct Job {
    Expr input;
    boost::optional<Expr> result;
  } job{parse_expr(text), boost::none};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 1 << 20 is 1048576 bytes. std::thread has no way to set a stack size, hence the pthread calls.
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  j->result = resolve_concrete_values(j->input, ValueTokensToValue());
                  return nullptr;
                },
                &job),
            0);
  // Must come before the result is read: the thread writes into job, which lives on this stack.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(job.result);
  Expr const* x = &*job.result;
  std::size_t depth = 0;
  // Goes down through the first argument of each call in a loop, not by recursion, and ends at the
  // first node that is no reference. That node has to be the resolved value.
  while (auto const* v = get_if<VarExpr>(x)) {
    x = &get<Expr>((*v->entries()[0].arguments())[0]);
    ++depth;
  }
  EXPECT_EQ(depth + 3, max_parse_depth);
  EXPECT_NE(get_if<ConcreteValueExpr>(x), nullptr);
}

}  // namespace
}  // namespace data2::core
