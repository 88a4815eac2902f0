// Text forms of constant, type and unit expressions: exact strings.
#include "samples.hpp"

#include "global_locale.hpp"

#include <lang/core/keyword.hpp>

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {

using namespace samples;

// A new string stream starts with the global locale of the moment, so the text is written under
// whatever locale is installed when str runs.
template <class T>
std::string str(T const& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}
// Expected strings take keyword spellings from the library, so they follow it if a spelling
// changes.
std::string kw(lang::core::keyword::Id id) { return lang::core::keyword::name(id).str(); }

struct PrintCase {
  std::string got;
  std::string want;
};

// Brackets depend on the slot a nested form is in. A common unit is bare in the first slot of
// another and bracketed in the second, so a bare chain reads as grouped to the left. A quotient
// inside a quotient is bracketed even in the first slot.
TEST(ConstantExprPrint, WorkedForms) {
  // Printed bare on its own and bracketed as the base of a block index, where the index has to
  // apply to the whole conditional.
  E const cond = E::Conditional({val(1), val(2), val(3)});
  std::vector<PrintCase> const cases = {
      {str(UnitExpr()), "1"},
      {str(product({unit_of(1)})), "prod(unit{$1})"},
      {str(product({unit_of(1), unit_of(2)})), "unit{$1} * unit{$2}"},
      {str(product({product({unit_of(1), unit_of(2)}), TimeUnit()})),
       "(unit{$1} * unit{$2}) * time_unit{}"},
      {str(UnitExpr(UnitQuotient(UnitQuotient(unit_of(1), unit_of(2)), TimeUnit()))),
       "(unit{$1} / unit{$2}) / time_unit{}"},
      {str(UnitExpr(CommonUnit(CommonUnit(unit_of(1), unit_of(2)), TimeUnit()))),
       "unit{$1} /\\ unit{$2} /\\ time_unit{}"},
      {str(UnitExpr(CommonUnit(unit_of(1), CommonUnit(unit_of(2), TimeUnit())))),
       "unit{$1} /\\ (unit{$2} /\\ time_unit{})"},
      {str(E(CommensurateUnit(CommonUnit(unit_of(1), unit_of(2)), TimeUnit()))),
       "(unit{$1} /\\ unit{$2}) <:> time_unit{}"},
      {str(E(EquivalentUnit(unit_of(1), TimeUnit()))), "equivalent{unit{$1}, time_unit{}}"},
      {str(TypeCtor(DataTypeOf(targ(1)), SizeOf(targ(1)), unit_of(2))),
       "<< type{$1}, size{$1}, unit{$2} >>"},
      {str(E(FromDataType(CommonDataType(DataTypeOf(targ(1)), DataTypeOf(targ(2)))))),
       "from_data_type{type{$1} /\\ type{$2}}"},
      {str(E(ConvertUnit(unit_of(1), TimeUnit(), val(3)))),
       "convert_unit{unit{$1}, time_unit{}, value{$3}}"},
      {str(E(ColonLength(val(1), std::nullopt, val(2)))), "colon_length{value{$1}, value{$2}}"},
      {str(E(Pad(2, val(1), val(2), val(3)))), "pad<2>(value{$1}, value{$2}, value{$3})"},
      {str(E(Replace(val(1), val(2), val(3)))), "replace{value{$1}, value{$2}, value{$3}}"},
      {str(E(NDim(SizeOf(targ(1))))), "ndim{size{$1}}"},
      {str(cond), "value{$1} ? value{$2} : value{$3}"},
      {str(E(E::BlockIndex({cond, val(4)}))), "(value{$1} ? value{$2} : value{$3})#[value{$4}]"},
      {str(E(E::ArrayIndex(val(1), {val(2), val(3)}))), "value{$1}@[value{$2}, value{$3}]"},
      {str(E(E::ScalarIndex(val(1), {val(2)}))), "value{$1}[value{$2}]"},
      {str(E(E::ToArray(val(1)))), "[value{$1}]"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.want);
}

// A power stays bare as the base of another power, where a quotient gets brackets. Around <:> a
// common unit is bracketed on either side, but a product is not. The form of ToArray depends on
// its operand: the constant 2 gives the keyword form, while val(1) in WorkedForms gives square
// brackets.
TEST(ConstantExprPrint, NestingAndBrackets) {
  using namespace lang::core;
  E const cond = E::Conditional({val(1), val(2), val(3)});
  UnitExpr const q = UnitQuotient(unit_of(1), unit_of(2));
  UnitExpr const pw = UnitPower(unit_of(1), num(2));
  std::vector<PrintCase> const cases = {
      // a product as the second factor of a product is bracketed too
      {str(product({TimeUnit(), product({unit_of(1), unit_of(2)})})),
       "time_unit{} * (unit{$1} * unit{$2})"},
      // a one-factor product is its own bracket
      {str(product({product({unit_of(1)}), TimeUnit()})), "prod(unit{$1}) * time_unit{}"},
      {str(UnitExpr(UnitQuotient(unit_of(1), q))), "unit{$1} / (unit{$1} / unit{$2})"},
      {str(UnitExpr(UnitPower(pw, num(3)))), "unit{$1}^2^3"},
      {str(UnitExpr(UnitPower(q, num(2)))), "(unit{$1} / unit{$2})^2"},
      {str(UnitExpr(UnitQuotient(pw, TimeUnit()))), "unit{$1}^2 / time_unit{}"},
      {str(E(CommensurateUnit(unit_of(1), CommonUnit(unit_of(2), TimeUnit())))),
       "unit{$1} <:> (unit{$2} /\\ time_unit{})"},
      {str(E(CommensurateUnit(product({unit_of(1), unit_of(2)}), TimeUnit()))),
       "unit{$1} * unit{$2} <:> time_unit{}"},
      {str(E(E::Conditional({cond, val(4), val(5)}))),
       "(value{$1} ? value{$2} : value{$3}) ? value{$4} : value{$5}"},
      {str(E(ColonLength(val(1), val(2), val(3)))),
       "colon_length{value{$1}, value{$2}, value{$3}}"},
      {str(E(E::ToArray(num(2)))), kw(keyword::TO_ARRAY) + "(2)"},
      {str(E(E::Reshape(ArraySize{2, 3}, val(1)))), kw(keyword::RESHAPE) + "<2, 3>(value{$1})"},
      {str(E(E::Repmat(ArraySize{1, 4}, val(1)))), kw(keyword::REPMAT) + "<1, 4>(value{$1})"},
      {str(E(E::Concatenate(2, {val(1), val(2)}))), kw(keyword::CAT) + "<2>(value{$1}, value{$2})"},
      {str(E(E::Conversion(type::INTEGER, val(1)))), kw(keyword::CAST) + "<integer>(value{$1})"},
      {str(E(E::Accum(accum::CUMSUM, 2, val(1)))), "cumsum<2>(value{$1})"},
      {str(E(E::Extrema(extrema::MIN, 1, val(1)))), "min<1>(value{$1})"},
      {str(E(Unitless(UnitExpr()))), "unitless{1}"},
      {str(E(Affine(unit_of(1)))), "affine{unit{$1}}"},
      {str(E(FromSize(SizeExpr(num(3))))), "from_size{3}"},
      {str(E(ConvertDataType(ConcreteDataType(type::DOUBLE), val(1)))),
       "convert_data_type{double, value{$1}}"},
      {str(E(ArgValue(name("gain")))), "value{$gain}"},
      {str(TypeExpr(pos(1))), "$1"},
      {str(TypeExpr()), "<< logical, {}, 1 >>"},
      {str(pos(255)), "$255"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ConstantExprPrint, CommonDataTypeBracketsOnlyOutsideTheFirstSlot) {
  DataTypeExpr const c = CommonDataType(DataTypeOf(targ(1)), DataTypeOf(targ(2)));
  // With c in both slots, one text shows both treatments. Without the second pair of brackets it
  // would read as a chain grouped to the left.
  DataTypeExpr const nested = CommonDataType(c, c);
  std::ostringstream os;
  output(os, nested, 0, 0);
  EXPECT_EQ(os.str(), "type{$1} /\\ type{$2} /\\ (type{$1} /\\ type{$2})");
}

// The sum is bracketed below a product and as the base of an index, while the product, being
// outermost, has no brackets.
TEST(ConstantExprPrint, OperatorApplicationsGoThroughTheArrayLibrary) {
  using lang::core::op::Id;
  E const sum = E::Op(lang::core::op::ADD, {val(1), num(1)});
  E const prod = E::Op(lang::core::op::MUL, {sum, val(2)});
  EXPECT_EQ(str(prod), "(value{$1} + 1) * value{$2}");
  EXPECT_EQ(str(E(E::ScalarIndex(sum, {val(2)}))), "(value{$1} + 1)[value{$2}]");
  // A scalar constant with a sign before a power is bracketed.
  E const pw = E::Op(lang::core::op::POWER, {num(-2), val(1)});
  // Without the brackets the text could be read as the negation of a power.
  EXPECT_EQ(str(pw), "(-2)^value{$1}");
  std::ostringstream os;
  // Called directly with 0, 0, output brackets the sum although nothing surrounds it. The common
  // data type above gets no outer brackets from the same arguments.
  output(os, sum, 0, 0);
  EXPECT_EQ(os.str(), "(value{$1} + 1)");
}

TEST(ConstantExprPrint, LeavesUseTheArrayLibraryForms) {
  for (auto const& e : all()) {
    // Ids 0 to 3 are the constant, colon, eye and uniform array. Stopping at the first higher id
    // relies on all() being in id order.
    if (e.id() > 3) break;
    std::ostringstream mine, theirs;
    mine << e;
    // visit passes the alternative itself, so this text comes from its own << operator and not
    // from the one for expressions.
    visit([&](auto const& x) { theirs << x; }, e);
    EXPECT_EQ(mine.str(), theirs.str());
  }
}

// Every form that writes a number, under a grouping global locale and on a
// stream whose flags would change any number written through them: the texts
// are the classic ones, and the stream's state is as the caller left it.
TEST(ConstantExprPrint, NumbersIgnoreTheLocaleAndTheStreamFlags) {
  using namespace lang::core;
  // The numbers are large enough to show a leak: 1000 could gain a separator under a grouping
  // locale, and 200 would become c8 in hex. Add new forms at the end, since classic[0] and
  // classic[4] are checked by position.
  std::vector<E> const forms = {
      E(Pad(1234567, val(200), val(2), val(3))),
      E(E::Concatenate(1000, {val(1), val(2)})),
      E(E::Accum(accum::SUM, 1000, val(1))),
      E(E::Extrema(extrema::MAX, 65536, val(1))),
      E(E::Reshape(ArraySize{1000, 2}, val(1))),
      E(E::Repmat(ArraySize{3, 1000}, E(Pad(1000, val(1), val(2), val(3))))),
      E(lang::core::Colon(1000, 2000, 3000000)),
      E(Eye(type::DOUBLE, ArraySize{1000, 1000})),
      E(UniformArray(ScalarConstant(1234567.5), ArraySize{2000, 1})),
      E(E::Op(lang::core::op::ADD, {val(255), num(1e6)})),
      E(Unitless(UnitPower(unit_of(200), num(1000)))),
  };
  // The reference texts are taken before a grouping locale is installed. Two are checked against
  // fixed strings, because comparing str only with later output would miss an error common to
  // both.
  std::vector<std::string> classic;
  for (E const& e : forms) classic.push_back(str(e));
  EXPECT_EQ(classic[0], "pad<1234567>(value{$200}, value{$2}, value{$3})");
  EXPECT_EQ(classic[4], kw(keyword::RESHAPE) + "<1000, 2>(value{$1})");

  for (auto const& l : d2test::grouping_locales()) {
    SCOPED_TRACE(l.name);
    // The global locale is changed as well as the stream's, because a helper stream made while
    // printing would start with the global one and not with that of os.
    d2test::GlobalLocale const scope(l.locale);
    for (std::size_t i = 0; i < forms.size(); ++i) {
      std::ostringstream os;
      os.imbue(l.locale);
      // Hex would turn 1000 into 3e8, and the width would pad a short item with asterisks. The
      // flags are saved after these manipulators, so the check below compares with the state the
      // caller set.
      os << std::hex << std::showpos << std::setfill('*') << std::setw(40);
      auto const flags = os.flags();
      os << forms[i];
      EXPECT_EQ(os.str(), classic[i]);
      EXPECT_EQ(os.flags(), flags);
      EXPECT_EQ(os.fill(), '*');
    }
  }
}

}  // namespace
