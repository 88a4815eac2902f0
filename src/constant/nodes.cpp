// Construction and field access of the shared-record nodes of the constant,
// type and unit families.
#include "records.hpp"

namespace data2::core {

using detail::Access;
using detail::make_record;

Replace::Replace() : Replace(ConstantExpr(), ConstantExpr(), ConstantExpr()) {}
Replace::Replace(ConstantExpr const& array, ConstantExpr const& indices, ConstantExpr const& values)
    : RecordHandle(make_record<rec::Replace>(array, indices, values)) {}
ConstantExpr const& Replace::array() const noexcept { return Access::get(*this).array; }
ConstantExpr const& Replace::indices() const noexcept { return Access::get(*this).indices; }
ConstantExpr const& Replace::values() const noexcept { return Access::get(*this).values; }

Pad::Pad() : Pad(0, ConstantExpr(), ConstantExpr(), ConstantExpr()) {}
Pad::Pad(unsigned long dim, ConstantExpr const& array, ConstantExpr const& size,
         ConstantExpr const& value)
    : RecordHandle(make_record<rec::Pad>(dim, array, size, value)) {}
unsigned long Pad::dim() const noexcept { return Access::get(*this).dim; }
ConstantExpr const& Pad::array() const noexcept { return Access::get(*this).array; }
ConstantExpr const& Pad::size() const noexcept { return Access::get(*this).size; }
ConstantExpr const& Pad::value() const noexcept { return Access::get(*this).value; }

FromDataType::FromDataType() : FromDataType(DataTypeExpr()) {}
FromDataType::FromDataType(DataTypeExpr const& dataType)
    : RecordHandle(make_record<rec::FromDataType>(dataType)) {}
DataTypeExpr const& FromDataType::dataType() const noexcept { return Access::get(*this).dataType; }

FromSize::FromSize() : FromSize(SizeExpr()) {}
FromSize::FromSize(SizeExpr const& size) : RecordHandle(make_record<rec::FromSize>(size)) {}
SizeExpr const& FromSize::size() const noexcept { return Access::get(*this).size; }

NDim::NDim() : NDim(SizeExpr()) {}
NDim::NDim(SizeExpr const& size) : RecordHandle(make_record<rec::NDim>(size)) {}
SizeExpr const& NDim::size() const noexcept { return Access::get(*this).size; }

Unitless::Unitless() : Unitless(UnitExpr()) {}
Unitless::Unitless(UnitExpr const& expr) : RecordHandle(make_record<rec::Unitless>(expr)) {}
UnitExpr const& Unitless::expr() const noexcept { return Access::get(*this).expr; }

Affine::Affine() : Affine(UnitExpr()) {}
Affine::Affine(UnitExpr const& expr) : RecordHandle(make_record<rec::Affine>(expr)) {}
UnitExpr const& Affine::expr() const noexcept { return Access::get(*this).expr; }

CommensurateUnit::CommensurateUnit() : CommensurateUnit(UnitExpr(), UnitExpr()) {}
CommensurateUnit::CommensurateUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordHandle(make_record<rec::CommensurateUnit>(first, second)) {}
UnitExpr const& CommensurateUnit::first() const noexcept { return Access::get(*this).first; }
UnitExpr const& CommensurateUnit::second() const noexcept { return Access::get(*this).second; }

EquivalentUnit::EquivalentUnit() : EquivalentUnit(UnitExpr(), UnitExpr()) {}
EquivalentUnit::EquivalentUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordHandle(make_record<rec::EquivalentUnit>(first, second)) {}
UnitExpr const& EquivalentUnit::first() const noexcept { return Access::get(*this).first; }
UnitExpr const& EquivalentUnit::second() const noexcept { return Access::get(*this).second; }

ConvertDataType::ConvertDataType() : ConvertDataType(DataTypeExpr(), ConstantExpr()) {}
ConvertDataType::ConvertDataType(DataTypeExpr const& dataType, ConstantExpr const& in)
    : RecordHandle(make_record<rec::ConvertDataType>(dataType, in)) {}
DataTypeExpr const& ConvertDataType::dataType() const noexcept {
  return Access::get(*this).dataType;
}
ConstantExpr const& ConvertDataType::in() const noexcept { return Access::get(*this).in; }

ConvertUnit::ConvertUnit() : ConvertUnit(UnitExpr(), UnitExpr(), ConstantExpr()) {}
ConvertUnit::ConvertUnit(UnitExpr const& fromUnit, UnitExpr const& toUnit, ConstantExpr const& in)
    : RecordHandle(make_record<rec::ConvertUnit>(fromUnit, toUnit, in)) {}
UnitExpr const& ConvertUnit::fromUnit() const noexcept { return Access::get(*this).fromUnit; }
UnitExpr const& ConvertUnit::toUnit() const noexcept { return Access::get(*this).toUnit; }
ConstantExpr const& ConvertUnit::in() const noexcept { return Access::get(*this).in; }

ColonLength::ColonLength() : ColonLength(ConstantExpr(), std::nullopt, ConstantExpr()) {}
ColonLength::ColonLength(ConstantExpr start, std::optional<ConstantExpr> step, ConstantExpr stop)
    : RecordHandle(
          make_record<rec::ColonLength>(std::move(start), std::move(step), std::move(stop))) {}
ConstantExpr const& ColonLength::start() const noexcept { return Access::get(*this).start; }
std::optional<ConstantExpr> const& ColonLength::step() const noexcept {
  return Access::get(*this).step;
}
ConstantExpr const& ColonLength::stop() const noexcept { return Access::get(*this).stop; }

TypeCtor::TypeCtor() : TypeCtor(DataTypeExpr(), SizeExpr(), UnitExpr()) {}
TypeCtor::TypeCtor(DataTypeExpr const& dataType, SizeExpr const& size, UnitExpr const& unit)
    : RecordHandle(make_record<rec::TypeCtor>(dataType, size, unit)) {}
DataTypeExpr const& TypeCtor::dataType() const noexcept { return Access::get(*this).dataType; }
SizeExpr const& TypeCtor::size() const noexcept { return Access::get(*this).size; }
UnitExpr const& TypeCtor::unit() const noexcept { return Access::get(*this).unit; }

TypeExpr::TypeExpr() : Tagged(std::in_place_index<0>, TypeCtor()) {}

DataTypeOf::DataTypeOf() : DataTypeOf(TypeExpr()) {}
DataTypeOf::DataTypeOf(TypeExpr const& expr) : RecordHandle(make_record<rec::DataTypeOf>(expr)) {}
TypeExpr const& DataTypeOf::expr() const noexcept { return Access::get(*this).expr; }

CommonDataType::CommonDataType() : CommonDataType(DataTypeExpr(), DataTypeExpr()) {}
CommonDataType::CommonDataType(DataTypeExpr const& t1, DataTypeExpr const& t2)
    : RecordHandle(make_record<rec::CommonDataType>(t1, t2)) {}
DataTypeExpr const& CommonDataType::t1() const noexcept { return Access::get(*this).t1; }
DataTypeExpr const& CommonDataType::t2() const noexcept { return Access::get(*this).t2; }

SizeOf::SizeOf() : SizeOf(TypeExpr()) {}
SizeOf::SizeOf(TypeExpr const& expr) : RecordHandle(make_record<rec::SizeOf>(expr)) {}
TypeExpr const& SizeOf::expr() const noexcept { return Access::get(*this).expr; }

UnitQuotient::UnitQuotient() : UnitQuotient(UnitExpr(), UnitExpr()) {}
UnitQuotient::UnitQuotient(UnitExpr const& num, UnitExpr const& den)
    : RecordHandle(make_record<rec::UnitQuotient>(num, den)) {}
UnitExpr const& UnitQuotient::num() const noexcept { return Access::get(*this).num; }
UnitExpr const& UnitQuotient::den() const noexcept { return Access::get(*this).den; }

namespace {
// The double 0, made once.
ConstantExpr const& double_zero() {
  static ConstantExpr const zero{lang::core::Constant(0.0)};
  return zero;
}
}  // namespace

UnitPower::UnitPower() : UnitPower(UnitExpr(), double_zero()) {}
UnitPower::UnitPower(UnitExpr const& base, ConstantExpr const& exponent)
    : RecordHandle(make_record<rec::UnitPower>(base, exponent)) {}
UnitExpr const& UnitPower::base() const noexcept { return Access::get(*this).base; }
ConstantExpr const& UnitPower::exponent() const noexcept { return Access::get(*this).exponent; }

UnitOf::UnitOf() : UnitOf(TypeExpr()) {}
UnitOf::UnitOf(TypeExpr const& expr) : RecordHandle(make_record<rec::UnitOf>(expr)) {}
TypeExpr const& UnitOf::expr() const noexcept { return Access::get(*this).expr; }

CommonUnit::CommonUnit() : CommonUnit(UnitExpr(), UnitExpr()) {}
CommonUnit::CommonUnit(UnitExpr const& first, UnitExpr const& second)
    : RecordHandle(make_record<rec::CommonUnit>(first, second)) {}
UnitExpr const& CommonUnit::first() const noexcept { return Access::get(*this).first; }
UnitExpr const& CommonUnit::second() const noexcept { return Access::get(*this).second; }

}  // namespace data2::core
