// Operand lists of the expression templates: Expressions<T> (any length),
// Expressions1<T> (at least one element) and ExpressionsN<T, N> (exactly N).
// All three are the foundation's copy-on-write shared vector: one pointer,
// copies share the block. Expressions1 and ExpressionsN derive from
// Expressions, so they pass wherever an Expressions is read; the way back is a
// checked conversion that throws InvalidExpressions1 or InvalidExpressionsN.
// The operations that could break a list's length rule are not offered on it.
//
//   lang::core::tmpl::Expressions<int> e{1, 2};
//   lang::core::tmpl::ExpressionsN<int, 2> two = e;   // shares e's block
//   lang::core::tmpl::ExpressionsN<int, 3> three = e; // throws InvalidExpressionsN(3, 2)
#pragma once

#include <data2/core/shared_vector.hpp>
#include <lang/core/exceptions.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace lang::core::tmpl {

template <class T>
class Expressions : public dorn::SharedVector<T> {
  using Base = dorn::SharedVector<T>;

 public:
  using Base::Base;
  Expressions() noexcept = default;
  // Adopts the vector's block.
  Expressions(Base v) noexcept : Base(std::move(v)) {}
};

template <class T>
class Expressions1 : public Expressions<T> {
  using Base = dorn::SharedVector<T>;

 public:
  // One value-initialised element, so that even a default list keeps the rule.
  Expressions1() : Expressions<T>(1) {}
  explicit Expressions1(T const& value) : Expressions<T>(1, value) {}
  // Checked conversions: an empty list throws InvalidExpressions1, and the
  // argument is left as it was.
  Expressions1(Base const& v) : Expressions<T>(checked(v)) {}
  Expressions1(Base&& v) : Expressions<T>(std::move(checked(v))) {}
  Expressions1(std::initializer_list<T> list) : Expressions<T>(checked(list)) {}

  // Growing is fine; shrinking could leave the list empty.
  void pop_back() = delete;
  void erase(T const*) = delete;
  void erase(T const*, T const*) = delete;
  void clear() = delete;
  void resize(std::size_t) = delete;
  void resize(std::size_t, T const&) = delete;
  void assign(std::size_t, T const&) = delete;

 private:
  template <class V>
  static V& checked(V& v) {
    if (v.size() == 0) throw InvalidExpressions1();
    return v;
  }
};

template <class T, std::size_t N>
class ExpressionsN : public Expressions<T> {
  using Base = dorn::SharedVector<T>;

 public:
  // N value-initialised elements.
  ExpressionsN() : Expressions<T>(N) {}
  // Checked conversions: a length other than N throws InvalidExpressionsN with
  // (N, actual length), and the argument is left as it was.
  ExpressionsN(Base const& v) : Expressions<T>(checked(v)) {}
  ExpressionsN(Base&& v) : Expressions<T>(std::move(checked(v))) {}
  ExpressionsN(std::initializer_list<T> list) : Expressions<T>(checked(list)) {}

  // The length is fixed.
  void push_back(T const&) = delete;
  void push_back(T&&) = delete;
  T const* insert(T const*, T const&) = delete;
  T const* insert(T const*, T&&) = delete;
  T const* insert(T const*, std::size_t, T const&) = delete;
  void pop_back() = delete;
  void erase(T const*) = delete;
  void erase(T const*, T const*) = delete;
  void clear() = delete;
  void resize(std::size_t) = delete;
  void resize(std::size_t, T const&) = delete;
  void assign(std::size_t, T const&) = delete;
  friend ExpressionsN& operator+=(ExpressionsN&, Base const&) = delete;
  friend ExpressionsN& operator+=(ExpressionsN&, Base&&) = delete;

 private:
  template <class V>
  static V& checked(V& v) {
    if (v.size() != N)
      throw InvalidExpressionsN(static_cast<std::int64_t>(N), static_cast<std::int64_t>(v.size()));
    return v;
  }
};

}  // namespace lang::core::tmpl
