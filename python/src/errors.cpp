// The module's exception classes and the translation of the library's
// exceptions into them: message exceptions keep their text, component, key
// and arguments, a syntax error its place too; the lexical-cast error of the
// token reader is a ValueError.
#include "common.hpp"

#include <data2/core/diagnose.hpp>

#include <dorn/message.hpp>

#include <boost/lexical_cast.hpp>

#include <optional>
#include <string_view>
#include <variant>

namespace d2py {
namespace {

// Created once at import and kept for the life of the process, as CPython keeps
// the module.
PyObject* error_class = nullptr;
// Null until register_errors has run; locate_syntax_error tests for that before comparing with it.
PyObject* syntax_error_class = nullptr;
PyObject* indexing_error_class = nullptr;
PyObject* unit_error_class = nullptr;

// The returned pointer owns the reference PyErr_NewExceptionWithDoc gave, and the module takes one
// of its own, so deleting the name from the module does not free the class. The empty attributes
// are class-level defaults for instances that raise() did not fill in. bases is one class or a
// tuple of them.
PyObject* new_class(py::module_& m, char const* name, char const* doc, PyObject* bases) {
  std::string const qualified = std::string("data2core.") + name;
  py::dict attributes;
  attributes["component"] = py::str("");
  attributes["key"] = py::str("");
  attributes["arguments"] = py::tuple();
  PyObject* cls = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, attributes.ptr());
  if (!cls) throw py::error_already_set();
  m.add_object(name, py::reinterpret_borrow<py::object>(cls));
  return cls;
}

// Which class a message belongs to, by its component and key.
PyObject* class_of(dorn::MessageException const& e) {
  std::string_view const component = e.component();
  std::string_view const key = e.key();
  if (key == "SyntaxError" && component == "tarvon:common:data2:core:expr")
    return syntax_error_class;
  // In the ref component the key does not matter; in the value component just these two keys count
  // as indexing errors, and its other keys fall through to the plain Error.
  if (component == "tarvon:common:data2:core:ref" ||
      (component == "tarvon:common:data2:core:value" &&
       (key == "InvalidIndexValue" || key == "InvalidUnitedIndex")))
    return indexing_error_class;
  if (component == "tarvon:common:data2:core:types" || component == "units2:core")
    return unit_error_class;
  return error_class;
}

py::object argument_of(resource_core::MsgArgument const& a) {
  if (auto const* i = std::get_if<std::int64_t>(&a)) return py::int_(*i);
  if (auto const* s = std::get_if<std::string>(&a)) return text_of(*s);
  return text_of(std::get<std::u16string>(a));
}

// Sets the Python error and returns normally. The Python calls on the way can themselves fail and
// throw py::error_already_set, so a noexcept caller has to catch around it.
void raise(dorn::MessageException const& e) {
  PyObject* cls = class_of(e);
  py::tuple arguments(e.arguments().size());
  for (std::size_t i = 0; i < e.arguments().size(); ++i)
    arguments[i] = argument_of(e.arguments()[i]);
  // With the text as the only constructor argument, str() of the instance is exactly the message;
  // the identifying parts are set as attributes afterwards and hide the class defaults.
  py::object instance = py::reinterpret_borrow<py::object>(cls)(text_of(e.message().formatted()));
  instance.attr("component") = py::str(e.component());
  instance.attr("key") = py::str(e.key());
  instance.attr("arguments") = std::move(arguments);
  PyErr_SetObject(cls, instance.ptr());
}

}  // namespace

void locate_syntax_error(std::string const& text) noexcept {
  // A Python error must already be set here. Errors of other classes, such as a TypeError for the
  // wrong argument type, leave untouched.
  if (syntax_error_class == nullptr || !PyErr_ExceptionMatches(syntax_error_class)) return;
  PyObject *type, *value, *traceback;
  // Fetching clears the error indicator and hands over its three references, so the Python calls
  // below run with no error pending. PyErr_Restore at the end gives the references back on every
  // path that reaches it.
  PyErr_Fetch(&type, &value, &traceback);
  // The value may not be an instance yet, and the attributes set below need one.
  PyErr_NormalizeException(&type, &value, &traceback);
  try {
    std::optional<data2::core::SyntaxProblem> problem;
    if (text.size() >= kReleaseBytes) {
      py::gil_scoped_release unlocked;
      problem = data2::core::diagnose_expr(text);
    } else {
      problem = data2::core::diagnose_expr(text);
    }
    if (problem && value != nullptr) {
      py::handle error(value);
      error.attr("offset") = py::int_(problem->offset);
      error.attr("line") = py::int_(problem->line);
      error.attr("column") = py::int_(problem->column);
    }
  } catch (py::error_already_set&) {
    // The syntax error itself is what the caller gets.
  } catch (std::exception const&) {
  }
  PyErr_Restore(type, value, traceback);
}

void raise_current() noexcept {
  try {
    // Rethrows the exception in flight, so this may only be called from inside a catch block;
    // elsewhere the bare throw ends the process. The specific handlers stand before std::exception
    // because pybind11's, Boost's and bad_alloc derive from it.
    throw;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (py::builtin_exception const& e) {
    e.set_error();
  } catch (dorn::MessageException const& e) {
    // raise() runs Python code that can throw, and an exception leaving this noexcept function
    // would terminate; what() is the fallback text.
    try {
      raise(e);
    } catch (py::error_already_set& again) {
      again.restore();
    } catch (...) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  } catch (boost::bad_lexical_cast const& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
  } catch (std::bad_alloc const&) {
    PyErr_NoMemory();
  } catch (std::exception const& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
  }
}

void register_errors(py::module_& m) {
  // This class comes first because the three below name it as a base, which also makes each of
  // them a ValueError.
  error_class =
      new_class(m, "Error",
                "An error the library reports to its users. str() is the message text;\n"
                "component, key and arguments identify the message as the library built it.",
                PyExc_ValueError);
  syntax_error_class = new_class(
      m, "SyntaxError",
      "Expression text that does not parse. arguments holds the text as read (a blank is put\n"
      "before a dotted operator after a digit). offset, line and column (1-based) give the\n"
      "place where reading stopped, in bytes of the text as given (UTF-8 for a str); they\n"
      "are None on an instance raised by anything but parse().",
      error_class);
  for (char const* name : {"offset", "line", "column"})
    if (PyObject_SetAttrString(syntax_error_class, name, Py_None) != 0)
      throw py::error_already_set();
  // Two bases let a caller catch the same error as data2core.Error or as the built-in IndexError.
  py::tuple indexing_bases = py::make_tuple(py::handle(error_class), py::handle(PyExc_IndexError));
  indexing_error_class =
      new_class(m, "IndexingError",
                "A subscript that names no position, reaches beyond the array, or does not fit the "
                "assigned value.",
                indexing_bases.ptr());
  unit_error_class =
      new_class(m, "UnitError",
                "A unit text that does not read, names an unknown unit, is not valid, does not "
                "convert to the unit asked for, or does not suit the element type.",
                error_class);

  // Translators run newest first; the library's exceptions not named here keep
  // pybind11's defaults (std::invalid_argument is a ValueError, std::bad_alloc a
  // MemoryError, other std::exceptions a RuntimeError).
  py::register_exception_translator([](std::exception_ptr p) {
    // An exception that matches neither handler leaves the lambda, and pybind11 then offers it to
    // the next translator.
    try {
      if (p) std::rethrow_exception(p);
    } catch (dorn::MessageException const& e) {
      raise(e);
    } catch (boost::bad_lexical_cast const& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
}

}  // namespace d2py
