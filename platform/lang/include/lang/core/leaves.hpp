// Leaf values of constant expressions: a colon range of positions, an identity
// array and an array whose elements all hold one scalar. Each carries a cached
// hash slot that its owner fills; the uniform array also one for its scalar.
//
//   lang::core::Colon c(1, 1, 10);                             // colon(1, 1, 10)
//   lang::core::Eye e(lang::core::type::DOUBLE, lang::core::ArraySize({2, 3}));
//   lang::core::UniformArray u(lang::core::ScalarConstant(5), lang::core::ArraySize({2, 2}));
#pragma once

#include <lang/core/array_size.hpp>
#include <lang/core/constant.hpp>
#include <lang/core/hash_slot.hpp>
#include <lang/core/type.hpp>

#include <cstdint>
#include <iosfwd>

namespace lang::core {

// The positions start, start + step, ... up to stop.
class Colon {
 public:
  Colon(std::uint64_t start, std::uint64_t step, std::uint64_t stop) noexcept
      : start_(start), step_(step), stop_(stop) {}
  std::uint64_t start() const noexcept { return start_; }
  std::uint64_t step() const noexcept { return step_; }
  std::uint64_t stop() const noexcept { return stop_; }
  detail::HashSlot const& hash() const noexcept { return hash_; }

 private:
  std::uint64_t start_, step_, stop_;
  detail::HashSlot hash_;
};

// The identity array of an element type and a size.
class Eye {
 public:
  Eye(type::Id type, ArraySize size) : type_(type), size_(std::move(size)) {}
  type::Id type() const noexcept { return type_; }
  ArraySize const& size() const noexcept { return size_; }
  detail::HashSlot const& hash() const noexcept { return hash_; }

 private:
  type::Id type_;
  ArraySize size_;
  detail::HashSlot hash_;
};

// An array of the given size whose every element is value. The scalar's own
// cached hash sits beside it.
class UniformArray {
 public:
  UniformArray(ScalarConstant value, ArraySize size)
      : value_(std::move(value)), size_(std::move(size)) {}
  ScalarConstant const& value() const noexcept { return value_; }
  detail::HashSlot const& value_hash() const noexcept { return value_hash_; }
  ArraySize const& size() const noexcept { return size_; }
  detail::HashSlot const& hash() const noexcept { return hash_; }

 private:
  ScalarConstant value_;
  detail::HashSlot value_hash_;
  ArraySize size_;
  detail::HashSlot hash_;
};

// "colon(1, 1, 10)", "eye<double>(2, 3)", "uniform<2, 3>(5)".
std::ostream& operator<<(std::ostream& os, Colon const& c);
std::ostream& operator<<(std::ostream& os, Eye const& e);
std::ostream& operator<<(std::ostream& os, UniformArray const& u);

}  // namespace lang::core
