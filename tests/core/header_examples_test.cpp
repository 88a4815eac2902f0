// The usage example at the top of each public header, held here line for line
// (header_examples_check.cmake compares them), compiled, run, and checked
// against what its comments promise.
#include <data2/core.hpp>

#include <gtest/gtest.h>

#include <cassert>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives the printed form of a value, its elements followed by its unit in quotes, such as {[3; 4],
// "1"}.
std::string text_of(data2::core::Value const& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Copies the array into a standard vector, so a whole result can be compared with a braced list in
// one check.
std::vector<unsigned long> elements_of(lang::core::Array<unsigned long> const& a) {
  return {a.begin(), a.end()};
}

// The ordering mixins' example declares its records at namespace scope.
struct Colon : dorn::TupleWrapper<Colon> {};  // no members
// The members compare in order and the first difference decides: Span(2, 0) is greater than
// Span(1, 9) because 2 > 1, whatever follows.
struct Span : dorn::TupleWrapper<Span, int, int> {
  using TupleWrapper::TupleWrapper;
};

TEST(HeaderExamples, Relatable) {
  assert(Colon() == Colon() && Span(1, 2) < Span(1, 3));
  // Repeats the asserted condition, since assert expands to nothing when NDEBUG is defined and
  // would then check nothing.
  EXPECT_TRUE(Colon() == Colon() && Span(1, 2) < Span(1, 3));
  EXPECT_TRUE(Span(1, 3) > Span(1, 2) && Span(2, 0) >= Span(1, 9) && !(Span(1, 2) < Span(1, 2)));
}

TEST(HeaderExamples, Umbrella) {
  data2::core::Expr e = data2::core::parse_expr("a * 2");
  std::string text = data2::core::to_string(e);  // "a * 2"
  EXPECT_EQ(text, "a * 2");
}

// The macros are fixed when this test is compiled, while version() answers from the library in
// use, so comparing them detects headers and library of different releases.
TEST(HeaderExamples, Version) {
  static_assert(DATA2_CORE_VERSION >= 1000);       // 0.1.0 or later
  std::string built = data2::core::version();      // "major.minor.patch" of the library in use
  bool same = built == DATA2_CORE_VERSION_STRING;  // compiled against that same release
  EXPECT_TRUE(same);
  // Ties the version string to the three numeric macros, so one cannot be changed without the
  // others.
  EXPECT_EQ(built, std::to_string(DATA2_CORE_VERSION_MAJOR) + "." +
                       std::to_string(DATA2_CORE_VERSION_MINOR) + "." +
                       std::to_string(DATA2_CORE_VERSION_PATCH));
}

// Builds by hand the tree that the reader makes of "x + 1". The equality holds only if boost::none
// is also what the reader stores for a plain name, and if it keeps the literal as a number string.
TEST(HeaderExamples, Names) {
  dorn::ZelId x = data2::core::identifier("x");
  dorn::NumberString one = data2::core::number_string("1");
  data2::core::VarExpr ref(data2::core::VarEntry(x, boost::none));
  data2::core::Expr sum = data2::core::OpExpr(data2::core::op::ADD, ref, one);  // x + 1
  data2::core::Value empty(data2::core::ValueData(), data2::core::dimensionless());
  EXPECT_EQ(sum, data2::core::parse_expr("x + 1"));
  // A default value is the same as empty data with the dimensionless unit.
  EXPECT_EQ(empty, data2::core::Value());
}

// The positions are counted from zero while the elements count from one, so 3 and 1 become 2 and
// 0.
TEST(HeaderExamples, Value) {
  lang::core::Array<double> elements(lang::core::ArraySize{1, 2}, {3, 1});
  data2::core::Value v(data2::core::ValueData(elements), data2::core::dimensionless());
  lang::core::Array<unsigned long> pos = data2::core::subsindex(v, false);  // [2 0]
  std::u16string text = data2::core::to_user_string(v);                     // u"[3 1]"
  EXPECT_EQ(elements_of(pos), (std::vector<unsigned long>{2, 0}));
  EXPECT_EQ(text, u"[3 1]");
}

// Elements are stored column by column: 1 to 6 in a 2x3 array read as [1 3 5; 2 4 6]. A RefArg
// without a value selects the whole dimension, as ':' does.
TEST(HeaderExamples, Indexing) {
  using namespace data2::core;
  lang::core::Array<double> elements(lang::core::ArraySize{2, 3}, {1, 2, 3, 4, 5, 6});
  Value a(ValueData(elements), dimensionless());  // [1 3 5; 2 4 6]
  Value two(ValueData(lang::core::Array<double>({1, 1}, {2})), dimensionless());
  Value col = subsref(a, {RefArg(), RefArg(two)});      // a(:, 2): [3; 4]
  Value b = subsasgn(a, {RefArg(), RefArg(two)}, two);  // a(:, 2) = 2
  // Checked after the assignment on purpose: subsasgn returns a new value and must leave its
  // argument as it was.
  EXPECT_EQ(text_of(a), "{[1 3 5; 2 4 6], \"1\"}");
  EXPECT_EQ(text_of(col), "{[3; 4], \"1\"}");
  // The single element 2 is spread over both rows of the second column, replacing 3 and 4.
  EXPECT_EQ(text_of(b), "{[1 2 5; 2 2 6], \"1\"}");
}

// Takes a value apart into tokens and builds it again. The type name comes first and the unit
// last, with the size and the element 2.5 between them.
TEST(HeaderExamples, Tokens) {
  using namespace data2::core;
  units2::core::Expr metre(units2::core::ContextGetter(), units2::core::Factors("m"));
  Value v(ValueData(lang::core::Array<double>(lang::core::ArraySize{1, 1}, {2.5})), metre);
  std::vector<ValueToken> t = value_to_value_tokens(v);   // 'double', 2, 1, 1, 2.5, 'm'
  std::string arg = as_zel(t.front());                    // "'double'"
  boost::optional<Value> back = ValueTokensToValue()(t);  // equal to v
  std::string all;
  // The separator goes in front of each token except the first, which finds the text still empty.
  for (ValueToken const& token : t) all += (all.empty() ? "" : ", ") + as_zel(token);
  EXPECT_EQ(all, "'double', 2, 1, 1, 2.5, 'm'");
  EXPECT_EQ(arg, "'double'");
  // This must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}

// The affine mode applies the offset as well as the scale: 100 * 9 / 5 + 32 = 212. The scale alone
// would give 180.
TEST(HeaderExamples, Convert) {
  using namespace data2::core;
  units2::core::ContextGetter units;
  units2::core::Expr degC(units, units2::core::Factors("degC"));
  units2::core::Expr degF(units, units2::core::Factors("degF"));
  Value boiling(ValueData(lang::core::Array<double>(lang::core::ArraySize{1, 1}, {100})), degC);
  Value f = convert(boiling, degF, linear_affine::AFFINE);  // 212 degF
  linear_affine::Id mode = linear_affine::from("affine");   // AFFINE
  EXPECT_EQ(text_of(f), "{212, \"degF\"}");
  EXPECT_EQ(mode, linear_affine::AFFINE);
}

// From 3 in steps of 2 the next number after 9 would be 11, past the limit 10, so the range has
// (10 - 3) / 2 + 1 = 4 elements in whole-number division. For end, position 1 counts from zero and
// is the last of 2 subscripts, so it spans the remaining dimensions: 3 * 4 = 12.
TEST(HeaderExamples, Colon) {
  using S = lang::core::ScalarConstant;
  auto r = data2::core::make_colon_rec(S(3UL), S(2UL), S(10UL));  // 3, 5, 7, 9: r.count() == 4
  unsigned long e = data2::core::end(lang::core::ArraySize{2, 3, 4}, 1, 2);  // 12
  EXPECT_EQ(r.count(), 4u);
  EXPECT_EQ(r.start(), S(3UL));
  EXPECT_EQ(r.step(), S(2UL));
  EXPECT_EQ(e, 12u);
}

TEST(HeaderExamples, TypeText) {
  data2::core::TypeParser parse;
  data2::core::Type t = parse("<<double, <2, 3>, 'm/s'>>");
  std::ostringstream os;
  os << t;  // "<<double, <2, 3>, 'm/s'>>", which parse reads back to an equal Type
  EXPECT_EQ(os.str(), "<<double, <2, 3>, 'm/s'>>");
  // Reading the printed text back ties printer and parser together: a change to the notation has
  // to be made in both.
  EXPECT_EQ(parse(os.str()), t);
}

// Resolving replaces the call inside the product by a node that holds the value and leaves the
// rest of the tree alone.
TEST(HeaderExamples, Resolve) {
  using namespace data2::core;
  Expr e = parse_expr("2 * quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')");
  Expr r = resolve_concrete_values(e, ValueTokensToValue());
  // r is 2 * <ConcreteValueExpr of 2.5 m>; e is unchanged
  units2::core::Expr metre(units2::core::ContextGetter(), units2::core::Factors("m"));
  Value v(ValueData(lang::core::Array<double>(lang::core::ArraySize{1, 1}, {2.5})), metre);
  EXPECT_EQ(r, Expr(OpExpr(op::MUL, number_string("2"), ConcreteValueExpr(v))));
  // Compares with a fresh parse to show that the input still contains the call, so resolving did
  // not write into a shared part of the tree.
  EXPECT_EQ(e, parse_expr("2 * quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')"));
}

TEST(HeaderExamples, Parser) {
  data2::core::Expr e = data2::core::parse_expr("{x + 1, 'm/s'}");
  std::string text = data2::core::to_string(e);  // "{x + 1, 'm/s'}"
  EXPECT_EQ(text, "{x + 1, 'm/s'}");
  try {
    data2::core::parse_expr("1 2");  // throws dorn::MessageException, key "SyntaxError"
    // Reached only when nothing is thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "no exception";
  } catch (dorn::MessageException const& error) {
    EXPECT_EQ(error.key(), "SyntaxError");
  }
}

// Reports a syntax error as a result instead of an exception. Columns count from 1, and an error
// at the end of the text lies one past the last character: "a(1,2" has five, so the column is 6.
TEST(HeaderExamples, Diagnose) {
  auto problem = data2::core::diagnose_expr("a(1,2");
  // problem->column == 6, problem->message() == "expected ',' or ')' at the end of the text"
  bool fine = !data2::core::diagnose_expr("a(1, 2)");   // true
  // An empty result means the text is well formed, so the test has to stop here before the result
  // is dereferenced.
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->column, 6u);
  EXPECT_EQ(problem->message(), "expected ',' or ')' at the end of the text");
  EXPECT_TRUE(fine);
}

// The printer sets its own spacing and keeps the parentheses, without which the product would bind
// before the sum. Both outputs go to one stream, so the expected text ends with the colon of the
// second.
TEST(HeaderExamples, Printer) {
  std::ostringstream os;
  data2::core::out(os, ~0UL, 0, data2::core::parse_expr("(a+b)*c"));  // "(a + b) * c"
  os << data2::core::Colon();                                         // ":"
  EXPECT_EQ(os.str(), "(a + b) * c:");
}

// Names that follow a dot are not collected, so b and e are absent from the set, while names
// inside arguments, here c and d, are.
TEST(HeaderExamples, Queries) {
  data2::core::IdSet ids;
  data2::core::UsedIds()(data2::core::parse_expr("a.b(c + d.e, :)"), ids);  // a, c, d
  bool dotted = data2::core::contains_dot_referencing(data2::core::parse_expr("x(1).y"));
  EXPECT_EQ(ids, (data2::core::IdSet{data2::core::identifier("a"), data2::core::identifier("c"),
                                     data2::core::identifier("d")}));
  EXPECT_TRUE(dotted);
}

// An operator has two texts: text() gives the symbol used in expressions, such as ".*", while
// streaming gives the operator's name, such as "dotpower".
TEST(HeaderExamples, Op) {
  auto n = data2::core::op::arity(data2::core::op::COLON3);               // 3
  std::string const& t = data2::core::op::text(data2::core::op::DOTMUL);  // ".*"
  std::ostringstream os;
  os << data2::core::op::DOTPOWER;  // "dotpower"
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(t, ".*");
  EXPECT_EQ(os.str(), "dotpower");
}

TEST(HeaderExamples, Messages) {
  // The key is compared only inside the handler, so this flag is needed to fail the test when no
  // exception arrives.
  bool caught = false;
  try {
    data2::core::parse_expr("1 +");
  } catch (dorn::MessageException const& e) {
    bool syntax = e.key() == "SyntaxError";  // true
    EXPECT_TRUE(syntax);
    caught = true;
  }
  EXPECT_TRUE(caught);
}

// The family base's example: two alternatives with an area each.
struct Circle {
  // The two areas are different constants, so the visited result alone tells which alternative was
  // held.
  double area() const { return 3.0; }
};
struct Square {
  double area() const { return 4.0; }
};
// The order of the alternatives matters: it fixes each one's id, counted from zero, so Circle is 0
// and Square is 1. Reordering them would change the ids.
struct Shape : data2::core::Family<Shape, data2::core::Alternatives<Circle, Square>> {
  using Family::Family;   // Shape(Circle), Shape(Square)
};

TEST(HeaderExamples, Family) {
  Shape const shape = Square();
  // The generic lambda is instantiated for each alternative, so all of them need an area() with
  // the same return type.
  double area = visit([](auto const& s) { return s.area(); }, shape);
  EXPECT_EQ(area, 4.0);
  EXPECT_EQ(shape.id(), 1u);
}

// Copies share one counted record until one of them is unshared. The count falls back to 1 because
// b has left the record, not because a changed.
TEST(HeaderExamples, Record) {
  data2::core::Value a;
  data2::core::Value b = a;   // one record: a.use_count() == 2
  EXPECT_EQ(a.use_count(), 2);
  b.unshare();                // b now holds a copy of its own, and a the original
  EXPECT_EQ(a.use_count(), 1);
  EXPECT_FALSE(a.same_record(b));
  // Equality looks at the content, so two separate records with the same content are still equal,
  // unlike with same_record.
  EXPECT_TRUE(a == b);
}

TEST(HeaderExamples, Expr) {
  data2::core::VarExpr x(data2::core::VarEntry(data2::core::identifier("x"), boost::none));
  data2::core::Expr sum =
      data2::core::OpExpr(data2::core::op::ADD, x, data2::core::number_string("1"));
  std::uint64_t h = hash_value(sum);                            // caches fill on the way
  std::size_t n = get<data2::core::OpExpr>(sum).operands().size();   // 2
  EXPECT_EQ(n, 2u);
  // The hash depends on the content and not on how the tree was made; equal expressions must hash
  // alike to work as keys in hashed containers.
  EXPECT_EQ(h, hash_value(data2::core::parse_expr("x + 1")));
}

// A result of 1 from compare means that the first argument is less, so an argument given by index
// orders before one given by name.
TEST(HeaderExamples, ArgSpec) {
  data2::core::ArgSpec second(data2::core::ArgIndex(2));             // $2
  data2::core::ArgSpec gain(data2::core::identifier("gain"));        // $gain
  assert(compare(second, gain) == 1 && hash_value(second) == hash_value(second));
  std::ostringstream os;
  os << second << ' ' << gain;
  EXPECT_EQ(os.str(), "$2 $gain");
  // Checks the order again outside the assert, which is absent from builds that define NDEBUG.
  EXPECT_EQ(compare(second, gain), 1);
}

// The second form of operands rebuilds a node from a list of operands. Given the node's own
// operands it must return an equal expression, so a rewrite that changes nothing is harmless.
TEST(HeaderExamples, ConstantExpr) {
  using E = data2::core::ConstantExpr;
  E x = data2::core::ArgValue(data2::core::ArgIndex(1));
  E sum = E::Op(lang::core::op::ADD, {x, E(lang::core::Constant(1.0))});   // value{$1} + 1
  E again = data2::core::operands(sum, data2::core::operands(sum));       // == sum
  std::ostringstream os;
  os << sum;
  // The constant 1.0 prints without a fraction.
  EXPECT_EQ(os.str(), "value{$1} + 1");
  EXPECT_TRUE(again == sum);
}

// The type is put together from the data type and size of the first argument. The unit is left
// empty by the braces and prints as 1.
TEST(HeaderExamples, TypeExpr) {
  data2::core::TypeExpr t1 = data2::core::ArgSpec(data2::core::ArgIndex(1));
  data2::core::TypeCtor t{data2::core::DataTypeOf(t1), data2::core::SizeOf(t1), {}};
  std::ostringstream os;
  os << t;   // << type{$1}, size{$1}, 1 >>
  EXPECT_EQ(os.str(), "<< type{$1}, size{$1}, 1 >>");
}

// The quotient stays symbolic: nothing is known about the argument yet, so the text names its unit
// instead of computing one.
TEST(HeaderExamples, UnitExpr) {
  data2::core::UnitExpr u1 =
      data2::core::UnitOf(data2::core::ArgSpec(data2::core::ArgIndex(1)));
  data2::core::UnitExpr speed = data2::core::UnitQuotient(u1, data2::core::TimeUnit());
  std::ostringstream os;
  os << speed;   // unit{$1} / time_unit{}
  EXPECT_EQ(os.str(), "unit{$1} / time_unit{}");
}

TEST(HeaderExamples, Hash) {
  std::uint64_t h = data2::core::combine(0, 42);
  std::string bytes;
  // The sink appends to a local string by reference, so it may only be called while that string
  // exists.
  data2::core::Sink sink = [&](char const* p, unsigned long n) { bytes.append(p, n); };
  data2::core::put_u64(sink, 7);   // 00 00 00 00 00 00 00 07
  // The length 8 must be given: without it the string would end at the first zero byte and be
  // empty.
  EXPECT_EQ(bytes, std::string("\0\0\0\0\0\0\0\7", 8));
  EXPECT_NE(h, 0u);
}

// Copying shares the block and the first change separates it, so the push on b must leave the size
// of a at 3.
TEST(HeaderExamples, SharedVector) {
  dorn::SharedVector<int> a{1, 2, 3};
  dorn::SharedVector<int> b = a;   // shares a's block
  b.push_back(4);                  // b gets its own block; a still holds 1, 2, 3
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(b.size(), 4u);
}

// Only literals can be read as values. The variable x has no value of its own, so the sum is
// refused with an exception instead of giving an empty result.
TEST(HeaderExamples, Literal) {
  data2::core::LiteralReader read;
  data2::core::Value v = read(data2::core::parse_expr("{[0, 37, 100], 'degC'}"));   // 1x3, degC
  EXPECT_EQ(v.data().size().numElements(), 3u);
  // The comma between the macro's arguments stands at the start of its own line, so that the
  // example line above it stays exactly as it is in the header.
  EXPECT_THROW(
      read(data2::core::parse_expr("x + 1"));   // throws LiteralReader::NotALiteral
      , data2::core::LiteralReader::NotALiteral);
}

}  // namespace
