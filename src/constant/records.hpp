// The shared records behind the handles of the constant, type and unit
// families, and the one door through which this family's sources read and
// rewrite them.
#pragma once

#include <data2/core/constant_expr.hpp>
#include <data2/core/type_expr.hpp>
#include <data2/core/unit_expr.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace data2::core {

namespace rec {

struct Replace : detail::RecordBase {
  ConstantExpr array, indices, values;
};
struct Pad : detail::RecordBase {
  unsigned long dim = 0;
  ConstantExpr array, size, value;
};
struct FromDataType : detail::RecordBase {
  DataTypeExpr dataType;
};
struct FromSize : detail::RecordBase {
  SizeExpr size;
};
struct NDim : detail::RecordBase {
  SizeExpr size;
};
struct Unitless : detail::RecordBase {
  UnitExpr expr;
};
struct Affine : detail::RecordBase {
  UnitExpr expr;
};
struct CommensurateUnit : detail::RecordBase {
  UnitExpr first, second;
};
struct EquivalentUnit : detail::RecordBase {
  UnitExpr first, second;
};
struct ConvertDataType : detail::RecordBase {
  DataTypeExpr dataType;
  ConstantExpr in;
};
struct ConvertUnit : detail::RecordBase {
  UnitExpr fromUnit, toUnit;
  ConstantExpr in;
};
struct ColonLength : detail::RecordBase {
  ConstantExpr start;
  std::optional<ConstantExpr> step;
  ConstantExpr stop;
};
struct TypeCtor : detail::RecordBase {
  DataTypeExpr dataType;
  SizeExpr size;
  UnitExpr unit;
};
struct DataTypeOf : detail::RecordBase {
  TypeExpr expr;
};
struct CommonDataType : detail::RecordBase {
  DataTypeExpr t1, t2;
};
struct SizeOf : detail::RecordBase {
  TypeExpr expr;
};
struct UnitQuotient : detail::RecordBase {
  UnitExpr num, den;
};
struct UnitPower : detail::RecordBase {
  UnitExpr base;
  ConstantExpr exponent;
};
struct UnitOf : detail::RecordBase {
  TypeExpr expr;
};
struct CommonUnit : detail::RecordBase {
  UnitExpr first, second;
};

// Handle type -> record type.
template <class H>
struct of;
#define D2_RECORD_OF(H)  \
  template <>            \
  struct of<core::H> {   \
    using type = rec::H; \
  };
D2_RECORD_OF(Replace)
D2_RECORD_OF(Pad)
D2_RECORD_OF(FromDataType)
D2_RECORD_OF(FromSize)
D2_RECORD_OF(NDim)
D2_RECORD_OF(Unitless)
D2_RECORD_OF(Affine)
D2_RECORD_OF(CommensurateUnit)
D2_RECORD_OF(EquivalentUnit)
D2_RECORD_OF(ConvertDataType)
D2_RECORD_OF(ConvertUnit)
D2_RECORD_OF(ColonLength)
D2_RECORD_OF(TypeCtor)
D2_RECORD_OF(DataTypeOf)
D2_RECORD_OF(CommonDataType)
D2_RECORD_OF(SizeOf)
D2_RECORD_OF(UnitQuotient)
D2_RECORD_OF(UnitPower)
D2_RECORD_OF(UnitOf)
D2_RECORD_OF(CommonUnit)
#undef D2_RECORD_OF

template <class H>
using of_t = typename of<H>::type;

}  // namespace rec

namespace detail {

// A fresh record of type R (count 1, cache 0) from its fields in order.
template <class R, class... Args>
R* make_record(Args&&... args) {
  auto* r = new R{{}, std::forward<Args>(args)...};
  r->destroy = [](RecordBase const* p) noexcept { delete static_cast<R const*>(p); };
  return r;
}

struct Access {
  template <class H>
  static rec::of_t<H> const& get(H const& h) noexcept {
    return *static_cast<rec::of_t<H> const*>(static_cast<RecordHandle const&>(h).r_);
  }
  // The record made private to h (copied when others hold it too), for an
  // in-place rewrite.
  template <class H>
  static rec::of_t<H>& unshare(H& h) {
    RecordHandle& base = h;
    if (base.r_->count.load() != 1) {
      RecordBase* copy = new rec::of_t<H>(get(h));
      RecordBase* old = std::exchange(base.r_, copy);
      RecordHandle::release(old);
    }
    return *static_cast<rec::of_t<H>*>(base.r_);
  }
  template <class H>
  static bool same(H const& a, H const& b) noexcept {
    return a.identity() == b.identity();
  }
};

}  // namespace detail

}  // namespace data2::core
