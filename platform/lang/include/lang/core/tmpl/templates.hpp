// The expression templates of the array library: operator applications,
// reductions, conditionals, indexing, concatenation and reshaping over an
// expression type E. They hold data only; E's own code gives them operands,
// identity and text. A single operand is shared between copies; lists are
// the shared operand vectors; each template carries a cached hash slot.
//
//   using E = data2::core::ConstantExpr;
//   lang::core::tmpl::Op<E, false> sum(lang::core::op::ADD, {a, b});
//   lang::core::tmpl::Reshape<E> r(lang::core::ArraySize({2, 3}), E(sum));
#pragma once

#include <lang/core/accum.hpp>
#include <lang/core/array_size.hpp>
#include <lang/core/hash_slot.hpp>
#include <lang/core/op.hpp>
#include <lang/core/tmpl/expressions.hpp>
#include <lang/core/type.hpp>

#include <cstdint>
#include <memory>
#include <utility>

namespace lang::core::tmpl {

namespace detail {

// The cached hash slot every template carries.
class Cached {
 public:
  core::detail::HashSlot const& hash() const noexcept { return hash_; }

 private:
  core::detail::HashSlot hash_;
};

// One operand held on the heap and shared by the copies of a node.
template <class E>
class Single : public Cached {
 public:
  explicit Single(E operand) : operand_(std::make_shared<E>(std::move(operand))) {}
  E const& operand() const noexcept { return *operand_; }
  // The holder itself, for rewriting a private copy in place.
  std::shared_ptr<E>& operand_ptr() noexcept { return operand_; }
  std::shared_ptr<E> const& operand_ptr() const noexcept { return operand_; }

 private:
  std::shared_ptr<E> operand_;
};

}  // namespace detail

// An operator applied to its operands. With CheckArity the constructor
// rejects an operand count other than the operator's arity (InvalidOpArity);
// without it, whoever builds the node has checked.
template <class E, bool CheckArity>
class Op : public detail::Cached {
 public:
  Op(op::Id id, Expressions1<E> operands) : op_(id), operands_(std::move(operands)) {
    if constexpr (CheckArity) {
      if (operands_.size() != op::arity(id)) throw InvalidOpArity(id, operands_.size());
    }
  }
  op::Id op() const noexcept { return op_; }
  Expressions1<E> const& operands() const noexcept { return operands_; }
  Expressions1<E>& operands() noexcept { return operands_; }

 private:
  op::Id op_;
  Expressions1<E> operands_;
};

// The accumulation of kind along dimension dim.
template <class E>
class Accum : public detail::Single<E> {
 public:
  Accum(accum::Id kind, std::uint64_t dim, E operand)
      : detail::Single<E>(std::move(operand)), kind_(kind), dim_(dim) {}
  accum::Id kind() const noexcept { return kind_; }
  std::uint64_t dim() const noexcept { return dim_; }

 private:
  accum::Id kind_;
  std::uint64_t dim_;
};

// The minimum or maximum along dimension dim.
template <class E>
class Extrema : public detail::Single<E> {
 public:
  Extrema(extrema::Id kind, std::uint64_t dim, E operand)
      : detail::Single<E>(std::move(operand)), kind_(kind), dim_(dim) {}
  extrema::Id kind() const noexcept { return kind_; }
  std::uint64_t dim() const noexcept { return dim_; }

 private:
  extrema::Id kind_;
  std::uint64_t dim_;
};

// Condition, value when true, value when false.
template <class E>
class Conditional : public detail::Cached {
 public:
  explicit Conditional(ExpressionsN<E, 3> operands) : operands_(std::move(operands)) {}
  ExpressionsN<E, 3> const& operands() const noexcept { return operands_; }
  ExpressionsN<E, 3>& operands() noexcept { return operands_; }

 private:
  ExpressionsN<E, 3> operands_;
};

// The indexed array and the index of a block.
template <class E>
class BlockIndex : public detail::Cached {
 public:
  explicit BlockIndex(ExpressionsN<E, 2> operands) : operands_(std::move(operands)) {}
  ExpressionsN<E, 2> const& operands() const noexcept { return operands_; }
  ExpressionsN<E, 2>& operands() noexcept { return operands_; }

 private:
  ExpressionsN<E, 2> operands_;
};

namespace detail {
// An array (shared between copies) and its index list.
template <class E>
class Indexed : public Cached {
 public:
  Indexed(E array, Expressions1<E> indices)
      : array_(std::make_shared<E>(std::move(array))), indices_(std::move(indices)) {}
  E const& array() const noexcept { return *array_; }
  std::shared_ptr<E>& array_ptr() noexcept { return array_; }
  std::shared_ptr<E> const& array_ptr() const noexcept { return array_; }
  Expressions1<E> const& indices() const noexcept { return indices_; }
  Expressions1<E>& indices() noexcept { return indices_; }

 private:
  std::shared_ptr<E> array_;
  Expressions1<E> indices_;
};
}  // namespace detail

// Indexing by arrays of positions, one per dimension.
template <class E>
class ArrayIndex : public detail::Indexed<E> {
 public:
  using detail::Indexed<E>::Indexed;
};

// Indexing by scalar positions, one per dimension.
template <class E>
class ScalarIndex : public detail::Indexed<E> {
 public:
  using detail::Indexed<E>::Indexed;
};

// The operands joined along dimension dim.
template <class E>
class Concatenate : public detail::Cached {
 public:
  Concatenate(std::uint64_t dim, Expressions1<E> operands)
      : dim_(dim), operands_(std::move(operands)) {}
  std::uint64_t dim() const noexcept { return dim_; }
  Expressions1<E> const& operands() const noexcept { return operands_; }
  Expressions1<E>& operands() noexcept { return operands_; }

 private:
  std::uint64_t dim_;
  Expressions1<E> operands_;
};

// The operand's elements in the given size.
template <class E>
class Reshape : public detail::Single<E> {
 public:
  Reshape(ArraySize size, E operand)
      : detail::Single<E>(std::move(operand)), size_(std::move(size)) {}
  ArraySize const& size() const noexcept { return size_; }

 private:
  ArraySize size_;
};

// The operand repeated by the given counts per dimension.
template <class E>
class Repmat : public detail::Single<E> {
 public:
  Repmat(ArraySize size, E operand)
      : detail::Single<E>(std::move(operand)), size_(std::move(size)) {}
  ArraySize const& size() const noexcept { return size_; }

 private:
  ArraySize size_;
};

// The operand converted to the target element type.
template <class E>
class Conversion : public detail::Single<E> {
 public:
  Conversion(type::Id type, E operand) : detail::Single<E>(std::move(operand)), type_(type) {}
  type::Id type() const noexcept { return type_; }

 private:
  type::Id type_;
};

// The operand as an array.
template <class E>
class ToArray : public detail::Single<E> {
 public:
  explicit ToArray(E operand) : detail::Single<E>(std::move(operand)) {}
};

}  // namespace lang::core::tmpl
