// Texts between Python and the library: str as UTF-8 with surrogateescape, so
// that any byte string survives the trip; and unit texts read into units.
#include "common.hpp"

#include <units2/core/unit.hpp>

namespace d2py {

std::string bytes_of(py::handle text, char const* what) {
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    // The fast path reads the UTF-8 form that CPython caches with the str.
    if (char const* p = PyUnicode_AsUTF8AndSize(text.ptr(), &size))
      return std::string(p, static_cast<std::size_t>(size));
    // Lone surrogates: the bytes that surrogateescape decoded them from.
    PyErr_Clear();
    py::object encoded = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!encoded) throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(encoded.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  }
  if (PyBytes_Check(text.ptr()))
    return std::string(PyBytes_AS_STRING(text.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
  throw py::type_error(std::string(what) + " must be str or bytes, not " +
                       std::string(py::str(py::type::handle_of(text).attr("__name__"))));
}

py::str text_of(std::string_view bytes) {
  PyObject* s =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::str text_of(std::u16string const& text) {
  int byteorder = 0;  // native order, no byte-order mark expected
  PyObject* s =
      PyUnicode_DecodeUTF16(reinterpret_cast<char const*>(text.data()),
                            static_cast<Py_ssize_t>(text.size() * 2), "surrogatepass", &byteorder);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

units2::core::Expr unit_of(std::string const& text) {
  // The unit library reads no empty text; here it names the dimensionless unit.
  if (text.empty()) return units2::core::Expr();
  return units2::core::Expr(units2::core::ContextGetter(), units2::core::Factors(text));
}

}  // namespace d2py
