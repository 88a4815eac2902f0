// Value tokens in Python: a value's flat token list, the list read back into
// a value, and the protocol of a single token.
#include "common.hpp"

#include <data2/core/tokens.hpp>

#include <pybind11/stl.h>

#include <string>
#include <vector>

namespace d2py {

// Binds the library's value tokens as the Python class Token, then adds functions that take a
// value apart into tokens, rebuild one from them, and give a token's fingerprint. Texts enter as
// Text, whose bytes are moved into the token, and leave through text_of, so bytes that are not
// UTF-8 survive both ways. Token is registered first, so that the signatures pybind11 writes for
// the later functions can show its Python name.
void register_tokens(py::module_& m) {
  using data2::core::NumericValueToken;
  using data2::core::StringValueToken;
  using data2::core::ValueToken;

  py::class_<ValueToken>(m, "Token",
                         R"(One item of a value's token list: a string token (an element type
name, a unit text) or a numeric token (the written form of one number).
str() renders it as expression text: a number as written, a string between
single quotes (quotes inside it are not doubled).)")
      .def_static(
          "string", [](Text text) { return ValueToken(StringValueToken(std::move(text.bytes))); },
          py::arg("text"), "A string token.")
      .def_static(
          "numeric", [](Text text) { return ValueToken(NumericValueToken(std::move(text.bytes))); },
          py::arg("text"), "A numeric token.")
      .def_property_readonly(
          "kind", [](ValueToken const& t) { return t.is_string() ? "string" : "numeric"; },
          "'string' or 'numeric'.")
      .def_property_readonly(
          "text", [](ValueToken const& t) { return text_of(t.text()); }, "The token's text.")
      .def("__str__", [](ValueToken const& t) { return text_of(data2::core::as_zel(t)); })
      .def("__repr__",
           [](ValueToken const& t) {
             // repr() adds the quotes and escapes, so a string token of text m shows as
             // Token.string('m').
             return std::string("Token.") + (t.is_string() ? "string(" : "numeric(") +
                    std::string(py::repr(text_of(t.text()))) + ")";
           })
      .def("__eq__",
           [](ValueToken const& a, py::object const& b) -> py::object {
             // NotImplemented lets Python ask the other operand and then fall back to identity, so
             // comparing a token with 1 gives False and no error.
             if (!py::isinstance<ValueToken>(b))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(a == b.cast<ValueToken const&>());
           })
      .def("__ne__",
           [](ValueToken const& a, py::object const& b) -> py::object {
             // The same fallback for !=: when neither side knows the other, distinct objects count
             // as unequal.
             if (!py::isinstance<ValueToken>(b))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(a != b.cast<ValueToken const&>());
           })
      .def("__hash__", [](ValueToken const& t) { return static_cast<Py_ssize_t>(hash_value(t)); })
      .def_property_readonly(
          "hash_value", [](ValueToken const& t) { return hash_value(t); },
          "The library's 64-bit hash, unsigned.");

  m.def(
      "to_tokens",
      [](data2::core::Value const& v) { return data2::core::value_to_value_tokens(v); },
      py::arg("value"),
      "The value's token list: the element type name, the number of dimensions, the extents, "
      "the elements in storage order, the unit text.");
  m.def(
      "from_tokens",
      [](py::iterable tokens) -> py::object {
        // Holds copies of the tokens, so a generator that drops each item after yielding it works
        // as well as a list.
        std::vector<ValueToken> list;
        for (py::handle t : tokens) {
          // Tested by hand because a failed cast would surface as pybind11's own cast error and
          // not as this TypeError.
          if (!py::isinstance<ValueToken>(t))
            throw py::type_error("from_tokens() takes Token objects");
          list.push_back(t.cast<ValueToken const&>());
        }
        // An empty result is an ordinary answer and becomes None; an exception thrown here passes
        // through to the caller.
        boost::optional<data2::core::Value> v = data2::core::ValueTokensToValue()(list);
        if (!v) return py::none();
        return py::cast(std::move(*v));
      },
      py::arg("tokens"),
      "The value a token list describes, or None when it describes none (the list ends early, "
      "a token has the wrong kind, the type name or the unit is unknown). Malformed number "
      "texts raise ValueError; tokens after the unit are ignored.");
  m.def(
      "fingerprint",
      [](ValueToken const& t) {
        // The sink may be called several times, and each piece is appended by its length, so zero
        // bytes inside it are kept. The result is bytes because nothing makes it valid UTF-8.
        std::string out;
        data2::core::Sink sink = [&out](char const* p, unsigned long n) { out.append(p, n); };
        incorporate_data(sink, t);
        return py::bytes(out);
      },
      py::arg("token"), "The library's fingerprint bytes of a token.");
}

}  // namespace d2py
