// The Python type of expressions, data2core.Expr: a CPython object holding a
// data2::core::Expr in place. It is written against the C API rather than as
// a pybind11 class because parsing makes one per call, and pybind11's
// instance bookkeeping doubled the cost of a short parse. The type caster
// below lets every pybind11 function take and return Expr all the same.
#pragma once

#include <data2/core/expr.hpp>

#include <pybind11/pybind11.h>

#include <utility>

namespace d2py {

namespace py = pybind11;

// Null until register_expr has made the type.
PyTypeObject* expr_type() noexcept;

inline bool is_expr(py::handle o) noexcept { return Py_TYPE(o.ptr()) == expr_type(); }
// The expression of an object that is_expr.
data2::core::Expr const& expr_of(py::handle o) noexcept;
// A new data2core.Expr holding e.
py::object new_expr(data2::core::Expr e);

}  // namespace d2py

namespace pybind11::detail {

template <>
struct type_caster<data2::core::Expr> {
  PYBIND11_TYPE_CASTER(data2::core::Expr, const_name("Expr"));

  bool load(handle src, bool) {
    if (!d2py::is_expr(src)) return false;
    value = d2py::expr_of(src);  // a handle copy: the tree is shared
    return true;
  }
  static handle cast(data2::core::Expr const& e, return_value_policy, handle) {
    return d2py::new_expr(e).release();
  }
  static handle cast(data2::core::Expr&& e, return_value_policy, handle) {
    return d2py::new_expr(std::move(e)).release();
  }
};

}  // namespace pybind11::detail
