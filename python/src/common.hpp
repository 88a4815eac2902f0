// Shared pieces of the Python module: the text conversions, the error classes,
// the conversions between Python objects and values, and the per-family
// registration functions that module.cpp calls.
#pragma once

#include <data2/core/value.hpp>

#include "expr_object.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace d2py {

namespace py = pybind11;

// Inputs at least this large (elements of a value or subscript, bytes of a
// text) are worked on with the GIL released, so that threads run in parallel.
// Smaller ones keep it: the hand-over costs more than the work it frees.
inline constexpr std::size_t kReleaseElements = 4096;
inline constexpr std::size_t kReleaseBytes = 256;

// The bytes of a str (UTF-8; lone surrogates from the surrogateescape error
// handler become the bytes they stand for) or of a bytes object. Anything
// else is a TypeError naming `what`.
std::string bytes_of(py::handle text, char const* what);
// A str of library bytes: UTF-8, with surrogateescape for bytes that are not
// UTF-8, so that bytes_of gives the same bytes back.
py::str text_of(std::string_view bytes);
py::str text_of(std::u16string const& text);

// A text argument of a bound function: a str or a bytes object, read by
// bytes_of. Signatures show it as "str | bytes".
struct Text {
  std::string bytes;
};

// A unit from its text; the empty text is the dimensionless unit.
units2::core::Expr unit_of(std::string const& text);

// The elements of a Python object: a NumPy array (or NumPy scalar) of one of
// the four element dtypes, or a Python scalar or (nested) list, which becomes
// logical when it holds only bools and double otherwise, unless dtype (not
// None) names the element type. TypeError for anything else, for another
// dtype, and for an array that is neither C- nor Fortran-contiguous.
data2::core::ValueData data_of(py::handle data, py::handle dtype);
// A Value as it is, or a dimensionless value of data_of(data, None).
data2::core::Value value_of(py::handle data);

// Sets the Python error for the C++ exception being handled, as pybind11's
// translators would, for functions written against the C API.
void raise_current() noexcept;
// When the Python error set is a SyntaxError from reading `text`, gives it
// the place of the problem: offset, line and column.
void locate_syntax_error(std::string const& text) noexcept;

void register_errors(py::module_& m);
void register_expr(py::module_& m);
void register_value(py::module_& m);
void register_tokens(py::module_& m);
void register_units(py::module_& m);

}  // namespace d2py

namespace pybind11::detail {

template <>
struct type_caster<d2py::Text> {
  PYBIND11_TYPE_CASTER(d2py::Text, const_name("str | bytes"));

  bool load(handle src, bool) {
    if (!PyUnicode_Check(src.ptr()) && !PyBytes_Check(src.ptr())) return false;
    value.bytes = d2py::bytes_of(src, "text");
    return true;
  }
};

}  // namespace pybind11::detail
