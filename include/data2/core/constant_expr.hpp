// Typed constant expressions: the array library's constants, leaves and
// expression templates, and this library's own nodes that refer to call
// arguments, derive constants from types, sizes and units, convert, pad and
// replace. A ConstantExpr is a value; copies share everything below the
// alternative. Nodes are taken apart with operands() and rebuilt from new ones.
//
//   data2::core::ConstantExpr x = data2::core::ArgValue(data2::core::ArgIndex(1));
//   data2::core::ConstantExpr sum = lang::core::tmpl::Op<data2::core::ConstantExpr, false>(
//       lang::core::op::ADD, {x, data2::core::ConstantExpr(lang::core::Constant(1.0))});
//   auto again = data2::core::operands(sum, data2::core::operands(sum));  // == sum
#pragma once

#include <data2/core/alternatives.hpp>
#include <data2/core/arg_spec.hpp>
#include <data2/core/export.hpp>
#include <data2/core/hash.hpp>
#include <data2/core/relatable.hpp>

#include <lang/core/constant.hpp>
#include <lang/core/leaves.hpp>
#include <lang/core/tmpl/expressions.hpp>
#include <lang/core/tmpl/templates.hpp>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace data2::core {

class ConstantExpr;
class DataTypeExpr;
class SizeExpr;
class UnitExpr;

namespace detail {

// The common part of every shared record of subsystem 5: the atomic count
// (1 when made), the cached hash of the record's content (0 = not known), and
// the function that frees the whole record.
struct RecordBase {
  RecordBase() noexcept = default;
  // A copy is a new record: count 1, the cache carried over.
  RecordBase(RecordBase const& o) noexcept : destroy(o.destroy), hash(o.hash) {}
  RecordBase& operator=(RecordBase const&) = delete;

  void (*destroy)(RecordBase const*) noexcept = nullptr;
  mutable std::atomic<std::int64_t> count{1};
  HashCache hash;
};

struct Access;

// One pointer to a shared record; never null. Moving copies the pointer too,
// so a moved-from node stays readable.
class RecordHandle {
 public:
  RecordHandle(RecordHandle const& o) noexcept : r_(o.r_) { r_->count.fetch_add(1); }
  RecordHandle& operator=(RecordHandle const& o) noexcept {
    RecordBase* old = r_;
    r_ = o.r_;
    r_->count.fetch_add(1);
    release(old);
    return *this;
  }
  ~RecordHandle() { release(r_); }

  // The record's address: two handles share storage exactly when these agree.
  void const* identity() const noexcept { return r_; }
  long use_count() const noexcept { return static_cast<long>(r_->count.load()); }

 protected:
  explicit RecordHandle(RecordBase* r) noexcept : r_(r) {}

 private:
  static void release(RecordBase* r) noexcept {
    if (r->count.fetch_sub(1) == 1) r->destroy(r);
  }
  friend struct Access;
  RecordBase* r_;
};

}  // namespace detail

// id 16: array with the elements at indices replaced by values.
class DATA2_CORE_API Replace : public detail::RecordHandle {
 public:
  Replace();
  Replace(ConstantExpr const& array, ConstantExpr const& indices, ConstantExpr const& values);
  ConstantExpr const& array() const noexcept;
  ConstantExpr const& indices() const noexcept;
  ConstantExpr const& values() const noexcept;
};

// id 17: array padded along dim to size with value.
class DATA2_CORE_API Pad : public detail::RecordHandle {
 public:
  Pad();
  Pad(unsigned long dim, ConstantExpr const& array, ConstantExpr const& size,
      ConstantExpr const& value);
  unsigned long dim() const noexcept;
  ConstantExpr const& array() const noexcept;
  ConstantExpr const& size() const noexcept;
  ConstantExpr const& value() const noexcept;
};

// id 18: the value of a call argument. Holds its cached hash inline.
class ArgValue {
 public:
  ArgValue() noexcept = default;
  ArgValue(ArgSpec const& arg) noexcept : arg_(arg) {}
  ArgSpec const& arg() const noexcept { return arg_; }
  ArgSpec& arg() noexcept { return arg_; }
  HashCache const& hash() const noexcept { return hash_; }

 private:
  ArgSpec arg_;
  HashCache hash_;
};

// id 19: a constant derived from a data type.
class DATA2_CORE_API FromDataType : public detail::RecordHandle {
 public:
  FromDataType();
  explicit FromDataType(DataTypeExpr const& dataType);
  DataTypeExpr const& dataType() const noexcept;
};

// id 20: a constant derived from a size.
class DATA2_CORE_API FromSize : public detail::RecordHandle {
 public:
  FromSize();
  explicit FromSize(SizeExpr const& size);
  SizeExpr const& size() const noexcept;
};

// id 21: the number of dimensions of a size.
class DATA2_CORE_API NDim : public detail::RecordHandle {
 public:
  NDim();
  explicit NDim(SizeExpr const& size);
  SizeExpr const& size() const noexcept;
};

// id 22: whether a unit is dimensionless.
class DATA2_CORE_API Unitless : public detail::RecordHandle {
 public:
  Unitless();
  explicit Unitless(UnitExpr const& expr);
  UnitExpr const& expr() const noexcept;
};

// id 23: whether a unit is affine.
class DATA2_CORE_API Affine : public detail::RecordHandle {
 public:
  Affine();
  explicit Affine(UnitExpr const& expr);
  UnitExpr const& expr() const noexcept;
};

// id 24: whether two units are commensurate.
class DATA2_CORE_API CommensurateUnit : public detail::RecordHandle {
 public:
  CommensurateUnit();
  CommensurateUnit(UnitExpr const& first, UnitExpr const& second);
  UnitExpr const& first() const noexcept;
  UnitExpr const& second() const noexcept;
};

// id 25: whether two units are equivalent.
class DATA2_CORE_API EquivalentUnit : public detail::RecordHandle {
 public:
  EquivalentUnit();
  EquivalentUnit(UnitExpr const& first, UnitExpr const& second);
  UnitExpr const& first() const noexcept;
  UnitExpr const& second() const noexcept;
};

// id 26: in converted to a data type.
class DATA2_CORE_API ConvertDataType : public detail::RecordHandle {
 public:
  ConvertDataType();
  ConvertDataType(DataTypeExpr const& dataType, ConstantExpr const& in);
  DataTypeExpr const& dataType() const noexcept;
  ConstantExpr const& in() const noexcept;
};

// id 27: in converted from one unit to another.
class DATA2_CORE_API ConvertUnit : public detail::RecordHandle {
 public:
  ConvertUnit();
  ConvertUnit(UnitExpr const& fromUnit, UnitExpr const& toUnit, ConstantExpr const& in);
  UnitExpr const& fromUnit() const noexcept;
  UnitExpr const& toUnit() const noexcept;
  ConstantExpr const& in() const noexcept;
};

// id 28: the number of elements of start:step:stop (step optional).
class DATA2_CORE_API ColonLength : public detail::RecordHandle {
 public:
  ColonLength();
  ColonLength(ConstantExpr start, std::optional<ConstantExpr> step, ConstantExpr stop);
  ConstantExpr const& start() const noexcept;
  std::optional<ConstantExpr> const& step() const noexcept;
  ConstantExpr const& stop() const noexcept;
};

// The 29 alternatives, in id order. <, <=, > and >= follow compare, so a
// pair that compares 3 is neither less nor greater.
class DATA2_CORE_API ConstantExpr : public dorn::Relatable<ConstantExpr, dorn::NativeEquality> {
 public:
  using Op = lang::core::tmpl::Op<ConstantExpr, false>;
  using Accum = lang::core::tmpl::Accum<ConstantExpr>;
  using Extrema = lang::core::tmpl::Extrema<ConstantExpr>;
  using Conditional = lang::core::tmpl::Conditional<ConstantExpr>;
  using BlockIndex = lang::core::tmpl::BlockIndex<ConstantExpr>;
  using ArrayIndex = lang::core::tmpl::ArrayIndex<ConstantExpr>;
  using ScalarIndex = lang::core::tmpl::ScalarIndex<ConstantExpr>;
  using Concatenate = lang::core::tmpl::Concatenate<ConstantExpr>;
  using Reshape = lang::core::tmpl::Reshape<ConstantExpr>;
  using Repmat = lang::core::tmpl::Repmat<ConstantExpr>;
  using Conversion = lang::core::tmpl::Conversion<ConstantExpr>;
  using ToArray = lang::core::tmpl::ToArray<ConstantExpr>;

  using Variant =
      std::variant<lang::core::Constant, lang::core::Colon, lang::core::Eye,
                   lang::core::UniformArray, Op, Accum, Extrema, Conditional, BlockIndex,
                   ArrayIndex, ScalarIndex, Concatenate, Reshape, Repmat, Conversion, ToArray,
                   Replace, Pad, ArgValue, FromDataType, FromSize, NDim, Unitless, Affine,
                   CommensurateUnit, EquivalentUnit, ConvertDataType, ConvertUnit, ColonLength>;
  static constexpr std::uint64_t kAlternatives = std::variant_size_v<Variant>;

  // The empty tuple constant.
  ConstantExpr() noexcept : v_(std::in_place_index<0>) {}
  ConstantExpr(lang::core::Constant a) noexcept : v_(std::in_place_index<0>, std::move(a)) {}
  ConstantExpr(lang::core::Colon a) noexcept : v_(std::in_place_index<1>, std::move(a)) {}
  ConstantExpr(lang::core::Eye a) noexcept : v_(std::in_place_index<2>, std::move(a)) {}
  ConstantExpr(lang::core::UniformArray a) noexcept : v_(std::in_place_index<3>, std::move(a)) {}
  ConstantExpr(Op a) noexcept : v_(std::in_place_index<4>, std::move(a)) {}
  ConstantExpr(Accum a) noexcept : v_(std::in_place_index<5>, std::move(a)) {}
  ConstantExpr(Extrema a) noexcept : v_(std::in_place_index<6>, std::move(a)) {}
  ConstantExpr(Conditional a) noexcept : v_(std::in_place_index<7>, std::move(a)) {}
  ConstantExpr(BlockIndex a) noexcept : v_(std::in_place_index<8>, std::move(a)) {}
  ConstantExpr(ArrayIndex a) noexcept : v_(std::in_place_index<9>, std::move(a)) {}
  ConstantExpr(ScalarIndex a) noexcept : v_(std::in_place_index<10>, std::move(a)) {}
  ConstantExpr(Concatenate a) noexcept : v_(std::in_place_index<11>, std::move(a)) {}
  ConstantExpr(Reshape a) noexcept : v_(std::in_place_index<12>, std::move(a)) {}
  ConstantExpr(Repmat a) noexcept : v_(std::in_place_index<13>, std::move(a)) {}
  ConstantExpr(Conversion a) noexcept : v_(std::in_place_index<14>, std::move(a)) {}
  ConstantExpr(ToArray a) noexcept : v_(std::in_place_index<15>, std::move(a)) {}
  ConstantExpr(Replace a) noexcept : v_(std::in_place_index<16>, std::move(a)) {}
  ConstantExpr(Pad a) noexcept : v_(std::in_place_index<17>, std::move(a)) {}
  ConstantExpr(ArgValue a) noexcept : v_(std::in_place_index<18>, std::move(a)) {}
  ConstantExpr(FromDataType a) noexcept : v_(std::in_place_index<19>, std::move(a)) {}
  ConstantExpr(FromSize a) noexcept : v_(std::in_place_index<20>, std::move(a)) {}
  ConstantExpr(NDim a) noexcept : v_(std::in_place_index<21>, std::move(a)) {}
  ConstantExpr(Unitless a) noexcept : v_(std::in_place_index<22>, std::move(a)) {}
  ConstantExpr(Affine a) noexcept : v_(std::in_place_index<23>, std::move(a)) {}
  ConstantExpr(CommensurateUnit a) noexcept : v_(std::in_place_index<24>, std::move(a)) {}
  ConstantExpr(EquivalentUnit a) noexcept : v_(std::in_place_index<25>, std::move(a)) {}
  ConstantExpr(ConvertDataType a) noexcept : v_(std::in_place_index<26>, std::move(a)) {}
  ConstantExpr(ConvertUnit a) noexcept : v_(std::in_place_index<27>, std::move(a)) {}
  ConstantExpr(ColonLength a) noexcept : v_(std::in_place_index<28>, std::move(a)) {}

  // A node that holds no alternative cannot be copied: "bad visit".
  ConstantExpr(ConstantExpr const& o) : v_(detail::checked(o.v_, "bad visit")) {}
  ConstantExpr(ConstantExpr&& o) : v_(std::move(detail::checked(o.v_, "bad visit"))) {}
  ConstantExpr& operator=(ConstantExpr o) noexcept {
    v_.swap(o.v_);
    return *this;
  }
  ~ConstantExpr() = default;
  friend void swap(ConstantExpr& a, ConstantExpr& b) noexcept { a.v_.swap(b.v_); }

  std::uint64_t id() const noexcept { return static_cast<std::uint64_t>(v_.index()); }
  Variant const& value() const noexcept { return v_; }
  Variant& value() noexcept { return v_; }

  // f(alternative); "invalid visit" when no alternative is held.
  template <class F>
  decltype(auto) visit(F&& f) const {
    return std::visit(std::forward<F>(f), detail::checked(v_, "invalid visit"));
  }
  template <class F>
  decltype(auto) visit(F&& f) {
    return std::visit(std::forward<F>(f), detail::checked(v_, "invalid visit"));
  }

 private:
  Variant v_;
};

using ConstantExprs = lang::core::tmpl::Expressions<ConstantExpr>;

// True only for a lang::core::Constant holding a scalar.
DATA2_CORE_API bool is_scalar_constant(ConstantExpr const& e);

// The node's operands, and the node rebuilt around new ones (same alternative,
// the other fields carried over). The rebuild checks the count first and
// throws the array library's InvalidExpressions1, InvalidExpressionsN or
// InvalidOpArity before anything is built.
DATA2_CORE_API ConstantExprs operands(ConstantExpr const& e);
DATA2_CORE_API ConstantExpr operands(ConstantExpr const& e, ConstantExprs const& children);
DATA2_CORE_API ConstantExprs operands(ConvertDataType const& e);
DATA2_CORE_API ConvertDataType operands(ConvertDataType const& e,
                                        lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ConvertUnit const& e);
DATA2_CORE_API ConvertUnit operands(ConvertUnit const& e,
                                    lang::core::tmpl::ExpressionsN<ConstantExpr, 1> const& in);
DATA2_CORE_API ConstantExprs operands(ColonLength const& e);
// Two elements give start and stop, three start, step and stop; any other
// count throws InvalidExpressionsN with (2, count).
DATA2_CORE_API ColonLength operands(ColonLength const& e, ConstantExprs const& children);

// Identity. compare gives 0 equal, 1 less, 2 greater, and 3 when a double is
// NaN on exactly one side somewhere below; the 3 is passed up unchanged.
DATA2_CORE_API std::uint8_t compare(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API bool operator==(ConstantExpr const& a, ConstantExpr const& b);
DATA2_CORE_API std::uint64_t hash_value(ConstantExpr const& e);
DATA2_CORE_API void incorporate_data(Sink& sink, ConstantExpr const& e);
DATA2_CORE_API void strip_annotation_inplace(ConstantExpr& e);
DATA2_CORE_API bool equal_ignore_annotation(ConstantExpr const& a, ConstantExpr const& b);

// Text. output writes e in a context of binding level precedence (2^64 - 1 at
// the top) at operand slot position; operator<< is the top-level form.
DATA2_CORE_API std::ostream& output(std::ostream& os, ConstantExpr const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConstantExpr const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ArgValue const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Replace const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Pad const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromDataType const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, FromSize const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, NDim const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Unitless const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, Affine const& e);
DATA2_CORE_API std::ostream& output(std::ostream& os, CommensurateUnit const& e,
                                    std::uint64_t precedence, std::uint64_t position);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, EquivalentUnit const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertDataType const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ConvertUnit const& e);
DATA2_CORE_API std::ostream& operator<<(std::ostream& os, ColonLength const& e);

}  // namespace data2::core

// ---- std::hash: keys of the standard unordered containers
DATA2_CORE_STD_HASH(data2::core::ConstantExpr);
