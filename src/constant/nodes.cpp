// Construction and field access of the shared-record nodes of the constant,
// type and unit families.
#include "records.hpp"

#include "core/never_destroyed.hpp"
#include "core/teardown.hpp"
#include "core/walk.hpp"

#include <memory>

namespace data2::core {

// Builds the nodes whose fields live in a heap record: each full constructor allocates the
// matching `rec::` struct and hands the pointer to its `RecordNode` base, and the accessors return
// what `rec()` holds. Default constructors delegate to the full one, so a default node has a
// record too and its accessors need no null check. Operands are stored as given, with no check or
// evaluation here. The accessors that return references point into the record, so such a reference
// must not outlive it. The `ConstantExpr` destructor takes chains of single operands apart in a
// loop, which keeps stack use flat however deep the chain is.
template struct detail::RecordOps<rec::Replace>;
template struct detail::RecordOps<rec::Pad>;
template struct detail::RecordOps<rec::FromDataType>;
template struct detail::RecordOps<rec::FromSize>;
template struct detail::RecordOps<rec::NDim>;
template struct detail::RecordOps<rec::Unitless>;
template struct detail::RecordOps<rec::Affine>;
template struct detail::RecordOps<rec::CommensurateUnit>;
template struct detail::RecordOps<rec::EquivalentUnit>;
template struct detail::RecordOps<rec::ConvertDataType>;
template struct detail::RecordOps<rec::ConvertUnit>;
template struct detail::RecordOps<rec::ColonLength>;
template struct detail::RecordOps<rec::TypeCtor>;
template struct detail::RecordOps<rec::DataTypeOf>;
template struct detail::RecordOps<rec::CommonDataType>;
template struct detail::RecordOps<rec::SizeOf>;
template struct detail::RecordOps<rec::UnitQuotient>;
template struct detail::RecordOps<rec::UnitPower>;
template struct detail::RecordOps<rec::UnitOf>;
template struct detail::RecordOps<rec::CommonUnit>;

namespace {

// The single operand of a constant expression, for the alternatives that hold
// one through a shared pointer; null for the others.
std::shared_ptr<ConstantExpr>* single_operand(ConstantExpr& e) noexcept {
  std::shared_ptr<ConstantExpr>* p = nullptr;
  // An id outside the list of alternatives names nothing to dispatch on, so the answer is null
  // before `on_alternative_mut` is reached.
  if (e.id() >= ConstantExpr::Alternatives::size) return p;
  // The accessor is picked at compile time: `operand_ptr()` if the alternative has one, else
  // `array_ptr()`, else `p` stays null. The result points at the member inside `e`, so the
  // destructor can move the operand out through it, and it is valid only while `e` keeps this
  // alternative.
  detail::on_alternative_mut(e, [&](auto& x) {
    if constexpr (requires { x.operand_ptr(); })
      p = &x.operand_ptr();
    else if constexpr (requires { x.array_ptr(); })
      p = &x.array_ptr();
  });
  return p;
}

}  // namespace

// Releasing the last reference to a single operand would destroy it inside
// this destructor, and its own operand inside that one: instead each operand
// held only here gives up its own operand first, so the chain comes down one
// link at a time. Lists and records below are queued by their teardown.
ConstantExpr::~ConstantExpr() {
  std::shared_ptr<ConstantExpr>* p = single_operand(*this);
  // This return also ends the recursion: a link that the loop below has already emptied arrives
  // here with a null operand and has nothing left to unchain.
  if (!p || !*p) return;
  std::shared_ptr<ConstantExpr> link = std::move(*p);
  // A count of 1 means `link` is the sole owner, so its operand may be taken. A link shared with
  // another expression must stay whole; the loop stops there and only this reference is dropped.
  while (link && link.use_count() == 1) {
    std::shared_ptr<ConstantExpr>* next = single_operand(*link);
    // `next` points inside `*link`, so the operand has to be moved out before `link` is
    // reassigned. Without a single operand `rest` is null and the loop ends after this link.
    std::shared_ptr<ConstantExpr> rest = next ? std::move(*next) : nullptr;
    // The assignment destroys the old link, whose own destructor finds its operand gone and
    // returns at once. For a chain a, b, c with no other owners, destroying a sets `link` to b,
    // moves c out, frees b, then frees c, never more than one nested link destructor deep.
    link = std::move(rest);
  }
}

// Ends only because `ConstantExpr()` does not itself start from a default `Replace`; changing that
// default to one of the nodes built from it would recurse without end.
Replace::Replace() : Replace(ConstantExpr(), ConstantExpr(), ConstantExpr()) {}
// The braces fill the record by position, after a leading `{}` for its first part. All three
// operands have the same type, so a swapped pair would still compile.
Replace::Replace(ConstantExpr const& array, ConstantExpr const& indices, ConstantExpr const& values)
    : RecordNode(new rec::Replace{{}, array, indices, values}) {}
ConstantExpr const& Replace::array() const noexcept { return rec().array; }
ConstantExpr const& Replace::indices() const noexcept { return rec().indices; }
ConstantExpr const& Replace::values() const noexcept { return rec().values; }

Pad::Pad() : Pad(0, ConstantExpr(), ConstantExpr(), ConstantExpr()) {}
// `dim` is kept as passed and is not compared with the shape of `array` or with `size`.
Pad::Pad(unsigned long dim, ConstantExpr const& array, ConstantExpr const& size,
         ConstantExpr const& value)
    : RecordNode(new rec::Pad{{}, dim, array, size, value}) {}
unsigned long Pad::dim() const noexcept { return rec().dim; }
ConstantExpr const& Pad::array() const noexcept { return rec().array; }
ConstantExpr const& Pad::size() const noexcept { return rec().size; }
ConstantExpr const& Pad::value() const noexcept { return rec().value; }

FromDataType::FromDataType() : FromDataType(DataTypeExpr()) {}
FromDataType::FromDataType(DataTypeExpr const& dataType)
    : RecordNode(new rec::FromDataType{{}, dataType}) {}
DataTypeExpr const& FromDataType::dataType() const noexcept { return rec().dataType; }

FromSize::FromSize() : FromSize(SizeExpr()) {}
FromSize::FromSize(SizeExpr const& size) : RecordNode(new rec::FromSize{{}, size}) {}
SizeExpr const& FromSize::size() const noexcept { return rec().size; }

NDim::NDim() : NDim(SizeExpr()) {}
// Same shape as `FromSize`; only the record type tells the two apart.
NDim::NDim(SizeExpr const& size) : RecordNode(new rec::NDim{{}, size}) {}
SizeExpr const& NDim::size() const noexcept { return rec().size; }

Unitless::Unitless() : Unitless(UnitExpr()) {}
Unitless::Unitless(UnitExpr const& expr) : RecordNode(new rec::Unitless{{}, expr}) {}
UnitExpr const& Unitless::expr() const noexcept { return rec().expr; }

Affine::Affine() : Affine(UnitExpr()) {}
Affine::Affine(UnitExpr const& expr) : RecordNode(new rec::Affine{{}, expr}) {}
UnitExpr const& Affine::expr() const noexcept { return rec().expr; }

CommensurateUnit::CommensurateUnit() : CommensurateUnit(UnitExpr(), UnitExpr()) {}
// The order of the two units is kept, not normalised, and shows in the printed form. Whether they
// are commensurate is not tested here.
CommensurateUnit::CommensurateUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordNode(new rec::CommensurateUnit{{}, first, second}) {}
UnitExpr const& CommensurateUnit::first() const noexcept { return rec().first; }
UnitExpr const& CommensurateUnit::second() const noexcept { return rec().second; }

EquivalentUnit::EquivalentUnit() : EquivalentUnit(UnitExpr(), UnitExpr()) {}
EquivalentUnit::EquivalentUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordNode(new rec::EquivalentUnit{{}, first, second}) {}
UnitExpr const& EquivalentUnit::first() const noexcept { return rec().first; }
UnitExpr const& EquivalentUnit::second() const noexcept { return rec().second; }

ConvertDataType::ConvertDataType() : ConvertDataType(DataTypeExpr(), ConstantExpr()) {}
// Only `in` counts as an operand when the node is taken apart; `dataType` is carried over
// unchanged on a rebuild.
ConvertDataType::ConvertDataType(DataTypeExpr const& dataType, ConstantExpr const& in)
    : RecordNode(new rec::ConvertDataType{{}, dataType, in}) {}
DataTypeExpr const& ConvertDataType::dataType() const noexcept { return rec().dataType; }
ConstantExpr const& ConvertDataType::in() const noexcept { return rec().in; }

ConvertUnit::ConvertUnit() : ConvertUnit(UnitExpr(), UnitExpr(), ConstantExpr()) {}
// Both units share a type, so the compiler cannot catch a swap of source and target.
ConvertUnit::ConvertUnit(UnitExpr const& fromUnit, UnitExpr const& toUnit, ConstantExpr const& in)
    : RecordNode(new rec::ConvertUnit{{}, fromUnit, toUnit, in}) {}
UnitExpr const& ConvertUnit::fromUnit() const noexcept { return rec().fromUnit; }
UnitExpr const& ConvertUnit::toUnit() const noexcept { return rec().toUnit; }
ConstantExpr const& ConvertUnit::in() const noexcept { return rec().in; }

// The default has no step, so it comes apart into two operands, not three.
ColonLength::ColonLength() : ColonLength(ConstantExpr(), std::nullopt, ConstantExpr()) {}
// Taken by value and moved into the record, so temporaries need no extra copy. A missing step
// stays `nullopt` instead of becoming some default value, which lets the operand list and the
// printer leave it out.
ColonLength::ColonLength(ConstantExpr start, std::optional<ConstantExpr> step, ConstantExpr stop)
    : RecordNode(new rec::ColonLength{{}, std::move(start), std::move(step), std::move(stop)}) {}
ConstantExpr const& ColonLength::start() const noexcept { return rec().start; }
// May be empty; test it before dereferencing.
std::optional<ConstantExpr> const& ColonLength::step() const noexcept { return rec().step; }
ConstantExpr const& ColonLength::stop() const noexcept { return rec().stop; }

TypeCtor::TypeCtor() : TypeCtor(DataTypeExpr(), SizeExpr(), UnitExpr()) {}
TypeCtor::TypeCtor(DataTypeExpr const& dataType, SizeExpr const& size, UnitExpr const& unit)
    : RecordNode(new rec::TypeCtor{{}, dataType, size, unit}) {}
DataTypeExpr const& TypeCtor::dataType() const noexcept { return rec().dataType; }
SizeExpr const& TypeCtor::size() const noexcept { return rec().size; }
UnitExpr const& TypeCtor::unit() const noexcept { return rec().unit; }

// `TypeCtor()` in turn builds a default data type, size and unit. None of those three defaults may
// go through `DataTypeOf()`, `SizeOf()` or `UnitOf()`, because each of these starts from
// `TypeExpr()` and the construction would never end.
TypeExpr::TypeExpr() : Family(TypeCtor()) {}

DataTypeOf::DataTypeOf() : DataTypeOf(TypeExpr()) {}
DataTypeOf::DataTypeOf(TypeExpr const& expr) : RecordNode(new rec::DataTypeOf{{}, expr}) {}
TypeExpr const& DataTypeOf::expr() const noexcept { return rec().expr; }

CommonDataType::CommonDataType() : CommonDataType(DataTypeExpr(), DataTypeExpr()) {}
// Records the pair without working out the common type, so `t1` and `t2` remain available as
// written.
CommonDataType::CommonDataType(DataTypeExpr const& t1, DataTypeExpr const& t2)
    : RecordNode(new rec::CommonDataType{{}, t1, t2}) {}
DataTypeExpr const& CommonDataType::t1() const noexcept { return rec().t1; }
DataTypeExpr const& CommonDataType::t2() const noexcept { return rec().t2; }

SizeOf::SizeOf() : SizeOf(TypeExpr()) {}
SizeOf::SizeOf(TypeExpr const& expr) : RecordNode(new rec::SizeOf{{}, expr}) {}
TypeExpr const& SizeOf::expr() const noexcept { return rec().expr; }

UnitQuotient::UnitQuotient() : UnitQuotient(UnitExpr(), UnitExpr()) {}
// Numerator first: both are plain `UnitExpr` values, and only the position separates them.
UnitQuotient::UnitQuotient(UnitExpr const& num, UnitExpr const& den)
    : RecordNode(new rec::UnitQuotient{{}, num, den}) {}
UnitExpr const& UnitQuotient::num() const noexcept { return rec().num; }
UnitExpr const& UnitQuotient::den() const noexcept { return rec().den; }

namespace {
// The double 0, made once.
ConstantExpr const& double_zero() {
  // A local static is initialised once, on first use, even with concurrent callers, so default
  // unit powers do not depend on the order in which files initialise their globals.
  static detail::NeverDestroyed<ConstantExpr> const zero{lang::core::Constant(0.0)};
  return *zero;
}
}  // namespace

// The exponent is spelled out as the double 0 instead of being left to `ConstantExpr()`, so the
// default reads as a default unit raised to 0.
UnitPower::UnitPower() : UnitPower(UnitExpr(), double_zero()) {}
// The exponent is a whole constant expression, not a number, so it need not be a literal.
UnitPower::UnitPower(UnitExpr const& base, ConstantExpr const& exponent)
    : RecordNode(new rec::UnitPower{{}, base, exponent}) {}
UnitExpr const& UnitPower::base() const noexcept { return rec().base; }
ConstantExpr const& UnitPower::exponent() const noexcept { return rec().exponent; }

UnitOf::UnitOf() : UnitOf(TypeExpr()) {}
UnitOf::UnitOf(TypeExpr const& expr) : RecordNode(new rec::UnitOf{{}, expr}) {}
TypeExpr const& UnitOf::expr() const noexcept { return rec().expr; }

CommonUnit::CommonUnit() : CommonUnit(UnitExpr(), UnitExpr()) {}
// As with `CommonDataType`, the pair is only recorded; no common unit is computed.
CommonUnit::CommonUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordNode(new rec::CommonUnit{{}, first, second}) {}
UnitExpr const& CommonUnit::first() const noexcept { return rec().first; }
UnitExpr const& CommonUnit::second() const noexcept { return rec().second; }

}  // namespace data2::core
