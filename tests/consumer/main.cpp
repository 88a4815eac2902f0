// A program that uses data2::core the way an application does, through the
// umbrella header and data2::core only: parsing and printing, a value with a
// unit converted and indexed, value tokens there and back, protocol types as
// keys of the standard unordered containers, and the text of every public type;
// then all of it again while the process exits.
// Each failed check is named on stderr and makes the exit status non-zero.
#include <data2/core.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

namespace d2 = data2::core;
namespace lc = lang::core;

// Both passes add to this one count and nothing resets it, so the pass during exit starts from
// whatever main's pass left.
int failures = 0;

// Returns after a failure instead of stopping, so one run can report several.
void check(bool ok, std::string const& what) {
  if (ok) return;
  std::fprintf(stderr, "consumer: failed: %s\n", what.c_str());
  ++failures;
}

// Both sides become std::string, so literals and C strings are compared by content, not by
// address. The failure message quotes both texts.
void check_text(std::string const& got, std::string const& want, std::string const& what) {
  check(got == want, what + ": \"" + got + "\", expected \"" + want + "\"");
}

// Each call uses a fresh stream, so no formatting state carries over from one value to the next.
template <class T>
std::string printed(T const& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

units2::core::Expr unit(char const* text) {
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

// The shape is 1 by N, and N comes from the same list as the elements, so the two cannot disagree.
d2::Value row(std::initializer_list<double> elements, units2::core::Expr const& u) {
  return d2::Value(d2::ValueData(lc::Array<double>(lc::ArraySize{1, elements.size()}, elements)),
                   u);
}

// Positions are 1-by-1 dimensionless doubles counted from one: index(2) picks 20 out of [10 20 2].
d2::Value index(double position) { return row({position}, d2::dimensionless()); }

void version() {
  check_text(d2::version(), DATA2_CORE_VERSION_STRING, "library and header versions");
  // Minor and patch take three decimal digits each: 1.2.3 would combine to 1002003.
  check(DATA2_CORE_VERSION == DATA2_CORE_VERSION_MAJOR * 1000000 + DATA2_CORE_VERSION_MINOR * 1000 +
                                  DATA2_CORE_VERSION_PATCH,
        "combined version");
#ifdef D2_EXPECTED_VERSION
  // Runs only when the build defines D2_EXPECTED_VERSION, which has to expand to a string.
  check_text(DATA2_CORE_VERSION_STRING, D2_EXPECTED_VERSION, "package version");
#endif
}

void parse_and_print() {
  d2::Expr const e = d2::parse_expr("{a.b(1, :)+2, 'm/s'} .* c'");
  check_text(d2::to_string(e), "{a.b(1, :) + 2, 'm/s'} .* c'", "printed expression");
  // Comparing trees rather than texts shows that printing kept the structure, although the spacing
  // changed from the input.
  check(d2::parse_expr(d2::to_string(e)) == e, "printed expression reads back");
  d2::IdSet ids;
  d2::UsedIds()(e, ids);
  // Only a and c count as used: b follows a dot, so it is not in the set.
  check(ids.size() == 2 && ids.count(d2::identifier("a")) && ids.count(d2::identifier("c")),
        "used identifiers");
  check(d2::contains_dot_referencing(e), "dot referencing");
  try {
    (void)d2::parse_expr("1 +");
    // Reached only if the incomplete sum parses without throwing. check does not throw, so calling
    // it inside the try cannot end up in the handler below.
    check(false, "syntax error thrown");
  } catch (dorn::MessageException const& error) {
    check_text(error.key(), "SyntaxError", "syntax error key");
  }
  // A tree built by hand prints as the reader would have read it.
  d2::Expr const sum =
      d2::OpExpr(d2::op::ADD, d2::VarExpr(d2::VarEntry(d2::identifier("x"), boost::none)),
                 d2::number_string("1"));
  check(sum == d2::parse_expr("x + 1"), "tree built from checked names");
}

void values() {
  d2::Value const speed = row({36, 72, 7.2}, unit("km/h"));
  // Dividing km/h by 3.6 gives m/s: 36, 72 and 7.2 become 10, 20 and 2. The checks below reuse ms
  // and rely on these numbers.
  d2::Value const ms = d2::convert(speed, unit("m/s"), d2::linear_affine::LINEAR);
  check_text(printed(ms), "{[10 20 2], \"m/s\"}", "converted value");
  // An affine conversion applies the offset as well as the scale: 100 * 9/5 + 32 = 212, and 0
  // becomes 32. Scaling alone would leave 0 at 0.
  d2::Value const boiling =
      d2::convert(row({100, 0}, unit("degC")), unit("degF"), d2::linear_affine::from("affine"));
  check_text(printed(boiling), "{[212 32], \"degF\"}", "affine conversion");

  d2::Value const second = d2::subsref(ms, {d2::RefArg(index(2))});
  check_text(printed(second), "{20, \"m/s\"}", "indexed reference");
  // Position 5 lies beyond the three elements, so the row grows to five and the skipped fourth
  // place is filled with 0. The assigned 3.6 km/h is stored in the target's unit, as 1.
  d2::Value const grown = d2::subsasgn(ms, {d2::RefArg(index(5))}, row({3.6}, unit("km/h")));
  check_text(printed(grown), "{[10 20 2 0 1], \"m/s\"}", "indexed assignment, grown and converted");
  check_text(printed(ms), "{[10 20 2], \"m/s\"}", "assignment leaves its target");

  std::vector<d2::ValueToken> const tokens = d2::value_to_value_tokens(ms);
  std::string joined;
  for (d2::ValueToken const& t : tokens) joined += (joined.empty() ? "" : ", ") + d2::as_zel(t);
  // The order is data type, shape (two dimensions, 1 by 3), the three elements, then the unit.
  check_text(joined, "'double', 2, 1, 3, 10, 20, 2, 'm/s'", "value tokens");
  boost::optional<d2::Value> const back = d2::ValueTokensToValue()(tokens);
  // The optional is tested first because dereferencing an empty one is undefined.
  check(back && *back == ms, "tokens read back");

  // Through expression text: printed, parsed, resolved to an equal tree.
  d2::Expr const scaled =
      d2::OpExpr(d2::op::MUL, d2::number_string("2"), d2::ConcreteValueExpr(ms));
  // The value prints as quorlex.ConcreteValue(...) around its tokens. The parser takes that as an
  // ordinary reference, so the trees differ until resolve_concrete_values turns the tokens back
  // into a value.
  d2::Expr const read = d2::parse_expr(d2::to_string(scaled));
  check(read != scaled, "a concrete value reads back as a reference");
  check(d2::resolve_concrete_values(read, d2::ValueTokensToValue()) == scaled,
        "concrete value resolved from its text");

  d2::Type const t = d2::TypeParser()("<<double, <2, 3>, 'm/s'>>");
  check(d2::TypeParser()(printed(t)) == t, "type text reads back");
}

// Equal objects made apart land on one key; hashes agree with hash_value.
template <class T>
void keys(T const& a, T const& same_as_a, T const& other, char const* what) {
  // The set drops same_as_a as a duplicate of a, leaving two of the three. That needs equal hashes
  // as well as ==, and the caller must pass an other that differs from a.
  std::unordered_set<T> const set{a, same_as_a, other};
  check(set.size() == 2, std::string(what) + " as set keys");
  // The unqualified hash_value is found through T's own namespace, so the std::hash specialization
  // is compared with the library's function for that type.
  check(std::hash<T>{}(a) == hash_value(a) && std::hash<T>{}(a) == std::hash<T>{}(same_as_a),
        std::string(what) + " std::hash");
}

void hashing() {
  std::unordered_set<d2::Expr> exprs;
  // Spacing and redundant parentheses leave no trace in the tree, so three of the texts are one
  // key. Operand order does count, which makes b+a the second.
  for (char const* s : {"a+b", "a + b", "b+a", "(a)+(b)"}) exprs.insert(d2::parse_expr(s));
  check(exprs.size() == 2, "unordered_set<Expr>");

  std::unordered_map<d2::Value, int> counts;
  for (double x : {1.0, 2.0, 1.0, 1.0}) ++counts[row({x}, unit("m"))];
  ++counts[row({1}, unit("km"))];
  // The keys are 1 m (seen three times), 2 m and 1 km; the unit is part of the key. The size is
  // read before operator[], which would insert a missing key.
  check(counts.size() == 3 && counts[row({1}, unit("m"))] == 3, "unordered_map<Value, int>");

  d2::Expr const x = d2::parse_expr("x");
  // The second argument is parsed anew, so its equality with the first cannot come from sharing
  // x's tree.
  keys(d2::Argument(x), d2::Argument(d2::parse_expr("x")), d2::Argument(d2::Colon()), "Argument");
  keys(d2::Arguments{x, d2::Colon()}, d2::Arguments{d2::parse_expr("x"), d2::Colon()},
       d2::Arguments{x}, "Arguments");
  keys(d2::ValueData(lc::Array<int>(lc::ArraySize{1, 1}, {7})),
       d2::ValueData(lc::Array<int>(lc::ArraySize{1, 1}, {7})), d2::ValueData(), "ValueData");
  keys(d2::RefArg(index(1)), d2::RefArg(index(1)), d2::RefArg(), "RefArg");
  // The same character as a number and as a string gives two different tokens.
  keys(d2::ValueToken(d2::NumericValueToken("1")), d2::ValueToken(d2::NumericValueToken("1")),
       d2::ValueToken(d2::StringValueToken("1")), "ValueToken");
  keys(d2::ArgSpec(d2::identifier("gain")), d2::ArgSpec(d2::identifier("gain")),
       d2::ArgSpec(d2::ArgIndex(1)), "ArgSpec");
  keys(d2::ConstantExpr(lc::Constant(1.0)), d2::ConstantExpr(lc::Constant(1.0)),
       d2::ConstantExpr(lc::Constant(2.0)), "ConstantExpr");
  keys(d2::TypeExpr(d2::ArgSpec(d2::ArgIndex(1))), d2::TypeExpr(d2::ArgSpec(d2::ArgIndex(1))),
       d2::TypeExpr(d2::ArgSpec(d2::ArgIndex(2))), "TypeExpr");
  keys(d2::DataTypeExpr(d2::ConcreteDataType(lc::type::DOUBLE)),
       d2::DataTypeExpr(d2::ConcreteDataType(lc::type::DOUBLE)), d2::DataTypeExpr(),
       "DataTypeExpr");
  keys(d2::SizeExpr(d2::ConstantExpr(lc::Constant(3.0))),
       d2::SizeExpr(d2::ConstantExpr(lc::Constant(3.0))), d2::SizeExpr(), "SizeExpr");
  keys(d2::UnitExpr(d2::TimeUnit()), d2::UnitExpr(d2::TimeUnit()), d2::UnitExpr(), "UnitExpr");
  // A NumberString keeps its spelling: 2.50 and 2.5 are the same number but different keys.
  keys(d2::number_string("2.50"), d2::number_string("2.50"), d2::number_string("2.5"),
       "NumberString");
}

// got owns its text because printed returns a temporary; want and what point at string literals,
// which live as long as the program.
struct Case {
  std::string got;
  char const* want;
  char const* what;
};

void texts() {
  d2::Value const v = row({2.5}, unit("m"));
  d2::Expr const x = d2::parse_expr("x");
  d2::VarEntry const call(d2::identifier("f"), d2::Arguments{x, d2::Colon()});
  d2::Row const r(x, d2::parse_expr("2"));
  d2::ArgSpec const first(d2::ArgIndex(1));
  // t1, dt, size and u1 are converted implicitly from the nodes they hold. The table prints
  // several of those nodes bare as well, and wrapped or bare the text must be the same.
  d2::TypeExpr const t1 = first;
  d2::DataTypeExpr const dt = d2::DataTypeOf(t1);
  d2::SizeExpr const size = d2::SizeOf(t1);
  d2::UnitExpr const u1 = d2::UnitOf(t1);
  d2::ConstantExpr const one(lc::Constant(1.0));
  // Every text is made while the table is built, so an exception from printing leaves before any
  // row is compared. For the ColonRec row, 3:2:10 runs 3, 5, 7, 9: four elements, step 2, start 3,
  // hence {4, 2, 3}. In the OpExpr row the parentheses must stay, since x - y - z would group to
  // the left.
  std::vector<Case> const cases = {
      // Expressions and their parts.
      {printed(d2::parse_expr("a*(b+c)")), "a * (b + c)", "Expr"},
      {printed(d2::number_string("2.50")), "2.50", "NumberString"},
      {printed(d2::StringExpr(d2::SingleQuotedString("it's"))), "'it''s'", "StringExpr"},
      {printed(d2::SingleQuotedString("it's")), "'it''s'", "SingleQuotedString"},
      {printed(d2::EndExpr()), "end", "EndExpr"},
      {printed(d2::OpExpr(d2::op::SUB, x, d2::parse_expr("y - z"))), "x - (y - z)", "OpExpr"},
      {printed(call), "f(x, :)", "VarEntry"},
      {printed(d2::VarExpr(call, d2::VarEntry(d2::identifier("g"), boost::none))), "f(x, :).g",
       "VarExpr"},
      {printed(r), "x, 2", "Row"},
      {printed(d2::MatrixExpr(r, r)), "[x, 2; x, 2]", "MatrixExpr"},
      {printed(d2::UnitBindExpr(x, units2::core::ExprString("m/s"))), "{x, 'm/s'}", "UnitBindExpr"},
      {printed(d2::ConcreteValueExpr(v)), "quorlex.ConcreteValue('double', 2, 1, 1, 2.5, 'm')",
       "ConcreteValueExpr"},
      {printed(d2::Argument(d2::Colon())), ":", "Argument"},
      {printed(d2::Colon()), ":", "Colon"},
      {printed(d2::op::DOTPOWER), "dotpower", "op::Id"},
      {printed(d2::identifier("gain")), "gain", "ZelId"},
      // Values.
      {printed(v.data()), "2.5", "ValueData"},
      {printed(v), "{2.5, \"m\"}", "Value"},
      {printed(d2::type(v)), "<<double, <1, 1>, 'm'>>", "Type"},
      {printed(d2::RefArg()), ":", "RefArg"},
      {printed(d2::make_colon_rec(lc::ScalarConstant(3UL), lc::ScalarConstant(2UL),
                                  lc::ScalarConstant(10UL))),
       "{4, 2, 3}", "ColonRec"},
      {printed(d2::linear_affine::AFFINE), "affine", "linear_affine::Id"},
      {printed(d2::ValueToken(d2::StringValueToken("m"))), "'m'", "ValueToken"},
      {printed(units2::core::Factors("m/s*kg")), "kg*m/s", "Factors"},
      {printed(unit("km/h")), "km/h", "unit"},
      // Constant, type and unit expressions.
      {printed(first), "$1", "ArgSpec"},
      {printed(one), "1", "ConstantExpr"},
      {printed(d2::ArgValue(first)), "value{$1}", "ArgValue"},
      {printed(t1), "$1", "TypeExpr"},
      {printed(d2::TypeCtor(dt, size, u1)), "<< type{$1}, size{$1}, unit{$1} >>", "TypeCtor"},
      {printed(dt), "type{$1}", "DataTypeExpr"},
      {printed(d2::DataTypeOf(t1)), "type{$1}", "DataTypeOf"},
      {printed(d2::ConcreteDataType(lc::type::DOUBLE)), "double", "ConcreteDataType"},
      {printed(d2::CommonDataType(dt, d2::ConcreteDataType(lc::type::INTEGER))),
       "type{$1} /\\ integer", "CommonDataType"},
      {printed(size), "size{$1}", "SizeExpr"},
      {printed(d2::SizeOf(t1)), "size{$1}", "SizeOf"},
      {printed(d2::UnitExpr(d2::UnitQuotient(u1, d2::TimeUnit()))), "unit{$1} / time_unit{}",
       "UnitExpr"},
      {printed(d2::UnitOf(t1)), "unit{$1}", "UnitOf"},
      {printed(d2::TimeUnit()), "time_unit{}", "TimeUnit"},
      {printed(d2::Unitless(u1)), "unitless{unit{$1}}", "Unitless"},
      {printed(d2::FromSize(size)), "from_size{size{$1}}", "FromSize"},
  };
  for (Case const& c : cases) check_text(c.got, c.want, std::string("text of ") + c.what);
}

// Runs twice in one process, so the functions called here build their own objects and leave
// nothing behind but the failure count.
void all_checks() {
  version();
  parse_and_print();
  values();
  hashing();
  texts();
}

// An application may still use the library while the process exits, from the
// destructor of a static object made before its first call. That destructor
// runs after those of every static object made later, the library's
// once-built tables among them: all checks again from there.
struct AtExit {
  // A destructor is noexcept by default, so an exception escaping from the checks here ends the
  // program through std::terminate.
  ~AtExit() {
    all_checks();
    if (failures != 0) {
      std::fprintf(stderr, "consumer: checks failed during exit\n");
      // The exit status was already settled when main returned, and calling std::exit again during
      // exit is undefined. _Exit ends the process at once with status 1 and skips the remaining
      // destructors.
      std::_Exit(1);
    }
  }
} const at_exit;

}  // namespace

int main() {
  all_checks();
  if (failures != 0) return 1;
  // Speaks for this pass only: the destructor of at_exit runs after main returns and can still
  // turn the status into 1.
  std::printf("consumer: data2::core %s: all checks passed\n", d2::version());
  return 0;
}
