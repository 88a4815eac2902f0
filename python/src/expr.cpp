// Expressions in Python: parse, the canonical text, equality, the library's
// hash and fingerprint, the queries, concrete values in text, and a read-only
// view of the tree (kind, children, operator name, number text, unit text).
#include "common.hpp"

#include <data2/core/expr.hpp>
#include <data2/core/parser.hpp>
#include <data2/core/printer.hpp>
#include <data2/core/queries.hpp>
#include <data2/core/resolve.hpp>

#include <array>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace d2py {
namespace {

using data2::core::Argument;
using data2::core::Colon;
using data2::core::ConcreteValueExpr;
using data2::core::EndExpr;
using data2::core::Expr;
using data2::core::get_if;
using data2::core::MatrixExpr;
using data2::core::OpExpr;
using data2::core::StringExpr;
using data2::core::UnitBindExpr;
using data2::core::VarEntry;
using data2::core::VarExpr;

// The kind names, by alternative index.
constexpr std::array<char const*, 8> kKinds = {
    "number", "string", "end", "operator", "variable", "matrix", "unit_binding", "concrete_value"};

// The table is filled on the first call by streaming each id from 0 to count - 1, and C++ makes
// that initialisation run once even when threads race. Later calls just index it, without a range
// check, so id must lie below count.
std::string op_name(data2::core::op::Id id) {
  static std::array<std::string, data2::core::op::count> const names = [] {
    std::array<std::string, data2::core::op::count> out;
    for (std::int32_t i = 0; i < data2::core::op::count; ++i) {
      std::ostringstream os;
      os << static_cast<data2::core::op::Id>(i);
      out[static_cast<std::size_t>(i)] = os.str();
    }
    return out;
  }();
  return names[static_cast<std::size_t>(id)];
}

// CPython keeps -1 for errors and turns a hash of -1 into -2; every other
// value is the library's, read as a signed 64-bit number.
Py_ssize_t python_hash(std::uint64_t h) { return static_cast<Py_ssize_t>(h); }

// The sink appends each chunk it is handed to out, in the order of the calls, so chunk boundaries
// do not show in the result. It holds out by reference and must not outlive this function.
py::bytes fingerprint_of(Expr const& e) {
  std::string out;
  data2::core::Sink sink = [&out](char const* p, unsigned long n) { out.append(p, n); };
  incorporate_data(sink, e);
  return py::bytes(out);
}

// Anything that is not an Expr is taken for a colon.
py::object argument_of(Argument const& a) {
  if (auto const* e = get_if<Expr>(&a)) return py::cast(*e);
  return py::cast(Colon());
}

// Collects the sub-expressions in a vector first, because their number is not known until colons
// and entries without arguments have been skipped; the tuple then gets its exact size. For a.b(1,
// :) the entry a has no list and the colon is passed over, which leaves one child, the number 1.
// Kinds without a branch here give an empty tuple.
py::tuple children_of(Expr const& e) {
  std::vector<Expr> out;
  if (auto const* o = get_if<OpExpr>(&e)) {
    out.assign(o->operands().begin(), o->operands().end());
  } else if (auto const* v = get_if<VarExpr>(&e)) {
    for (VarEntry const& entry : v->entries())
      if (entry.arguments())
        for (Argument const& a : *entry.arguments())
          if (auto const* x = get_if<Expr>(&a)) out.push_back(*x);
  } else if (auto const* m = get_if<MatrixExpr>(&e)) {
    for (auto const& row : m->rows()) out.insert(out.end(), row.exprs().begin(), row.exprs().end());
  } else if (auto const* u = get_if<UnitBindExpr>(&e)) {
    out.push_back(u->expr());
  }
  py::tuple t(out.size());
  // The move picks the type caster's rvalue overload, which hands the vector's copy on to new_expr
  // instead of copying again.
  for (std::size_t i = 0; i < out.size(); ++i) t[i] = py::cast(std::move(out[i]));
  return t;
}

template <class T>
std::string printed(T const& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

// The object: the CPython header, then the expression built in place.
struct ExprObject {
  // Has to stay the first member: CPython sees the object as a PyObject*, and the casts to
  // ExprObject* rely on both having the same address.
  PyObject ob_base;
  alignas(Expr) unsigned char storage[sizeof(Expr)];
  // The Expr is made by placement new inside a byte array, so std::launder is needed to get a
  // valid pointer to it from the array's address. Calling this before new_expr has built the
  // expression is undefined.
  Expr& expr() noexcept { return *std::launder(reinterpret_cast<Expr*>(storage)); }
};

// Set once by register_expr, which keeps the reference PyType_FromSpec returns, so the type lives
// as long as the process.
PyTypeObject* the_type = nullptr;

// CPython knows nothing of the C++ member, so its destructor is called by hand before the memory
// goes. The type is read first because self is gone after tp_free.
void expr_dealloc(PyObject* self) {
  reinterpret_cast<ExprObject*>(self)->expr().~Expr();
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);  // instances of a heap type hold a reference to it
}

// Expressions come only from the library: parse() and Expr.from_value().
PyObject* expr_new(PyTypeObject*, PyObject*, PyObject*) {
  // Without this slot the type would inherit object's constructor, which would give an object
  // whose storage was never constructed, and expr_dealloc would then destroy an Expr that does not
  // exist.
  PyErr_SetString(PyExc_TypeError,
                  "cannot create 'data2core.Expr' instances; use parse() or Expr.from_value()");
  return nullptr;
}

Py_hash_t expr_hash(PyObject* self) {
  try {
    Py_hash_t const h = python_hash(hash_value(expr_of(self)));
    // A return of -1 tells CPython that an error is set, so a real hash must not use it. A library
    // hash of 2^64 - 1 reads as -1 and becomes -2; 2^64 - 2 reads as -2 as well, so the two
    // collide, which is harmless for a hash.
    return h == -1 ? -2 : h;
  } catch (...) {
    raise_current();
    return -1;
  }
}

PyObject* expr_richcompare(PyObject* a, PyObject* b, int op) {
  // Ordering operators and foreign types answer NotImplemented, so Python can try the other
  // operand; for == it then falls back to identity, and < raises a TypeError.
  if (!is_expr(b) || (op != Py_EQ && op != Py_NE)) Py_RETURN_NOTIMPLEMENTED;
  try {
    bool const equal = expr_of(a) == expr_of(b);
    // Yields equal for == and its negation for !=. For != on unequal trees, both sides of the
    // outer comparison are false, so the result is True.
    return PyBool_FromLong((op == Py_EQ) == equal);
  } catch (...) {
    raise_current();
    return nullptr;
  }
}

PyObject* expr_str(PyObject* self) {
  try {
    // release() gives up the py::str's reference without dropping it, since CPython expects a slot
    // to return one the caller owns.
    return text_of(data2::core::to_string(expr_of(self))).release().ptr();
  } catch (...) {
    raise_current();
    return nullptr;
  }
}

PyObject* expr_repr(PyObject* self) {
  try {
    // The canonical text goes through Python's own repr, which adds the quotes and escapes, so the
    // tree of a + 1 shows as Expr('a + 1').
    py::str const text = text_of(data2::core::to_string(expr_of(self)));
    return py::str("Expr(" + std::string(py::repr(text)) + ")").release().ptr();
  } catch (...) {
    raise_current();
    return nullptr;
  }
}

char const kExprDoc[] = R"(An expression tree, immutable.

Made by parse() or Expr.from_value(); str() is the canonical text, which
parses back to an equal tree. == is the library's equality; hash() is the
library's 64-bit hash read as a signed number (hash_value gives it unsigned;
CPython reserves -1, so a hash of -1 shows as -2).

The tree view: kind names the alternative; children lists the
sub-expressions in order (operands; every expression argument of every
entry of a variable reference, colons left out; every matrix element row by
row; the bound expression of a unit binding); op, text, unit, entries, rows
and value give the rest of each alternative and are None elsewhere.)";

PyType_Slot expr_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&expr_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&expr_dealloc)},
    {Py_tp_hash, reinterpret_cast<void*>(&expr_hash)},
    {Py_tp_richcompare, reinterpret_cast<void*>(&expr_richcompare)},
    {Py_tp_str, reinterpret_cast<void*>(&expr_str)},
    {Py_tp_repr, reinterpret_cast<void*>(&expr_repr)},
    {Py_tp_doc, const_cast<char*>(kExprDoc)},
    {0, nullptr},
};

// The flags leave out Py_TPFLAGS_BASETYPE, so Python code cannot subclass Expr. That is why
// is_expr can compare the exact type instead of walking base classes.
PyType_Spec expr_spec = {"data2core.Expr", sizeof(ExprObject), 0, Py_TPFLAGS_DEFAULT, expr_slots};

// parse() is a plain C function: it is the call a loader makes per parameter,
// and the generic dispatch cost as much as a short parse.
PyObject* parse(PyObject*, PyObject* text) {
  // Declared outside the try so that the handler can still pass the text to locate_syntax_error.
  std::string bytes;
  try {
    bytes = bytes_of(text, "text");
    if (bytes.size() >= kReleaseBytes) {
      // The result lives outside the unlocked block, since new_expr allocates a Python object and
      // needs the GIL back. If parse_expr throws, leaving the block takes the GIL again before the
      // handler touches Python.
      Expr e;
      {
        py::gil_scoped_release unlocked;
        e = data2::core::parse_expr(bytes);
      }
      return new_expr(std::move(e)).release().ptr();
    }
    return new_expr(data2::core::parse_expr(bytes)).release().ptr();
  } catch (...) {
    // The order matters: raise_current turns the C++ exception into the Python error that
    // locate_syntax_error then inspects. The text is read a second time only when that error is a
    // SyntaxError, so successful parses pay nothing for the position.
    raise_current();
    locate_syntax_error(bytes);
    return nullptr;
  }
}

PyMethodDef parse_def = {
    "parse", &parse, METH_O,
    "parse(text)\n--\n\n"
    "Parses expression text (str, or bytes taken as they are) into an Expr.\n\n"
    "Raises SyntaxError for malformed text or brackets nested deeper than 1000 levels, with "
    "the place (offset, line, column) where reading stopped, and UnitError for a unit text "
    "the unit library does not read."};

// Attaches a read-only property computed by f to the type.
template <class F>
void property(py::handle type, char const* name, F&& f, char const* doc) {
  // Python's property type is looked up once and its reference released for good, so no destructor
  // touches it at exit, when the interpreter may already be gone.
  static py::handle const make =
      py::object(py::module_::import("builtins").attr("property")).release();
  // The two None arguments are the setter and deleter, which makes assigning or deleting the
  // attribute on an instance an AttributeError.
  type.attr(name) = make(py::cpp_function(std::forward<F>(f)), py::none(), py::none(), doc);
}

}  // namespace

PyTypeObject* expr_type() noexcept { return the_type; }

// Does not check the type; the caller must have tested is_expr. The reference is good only while
// the Python object is alive.
Expr const& expr_of(py::handle o) noexcept {
  return reinterpret_cast<ExprObject*>(o.ptr())->expr();
}

py::object new_expr(Expr e) {
  // Needs the type made by register_expr. tp_alloc returns zeroed memory with one reference and
  // also takes a reference to the heap type, the one expr_dealloc gives back.
  PyObject* o = the_type->tp_alloc(the_type, 0);
  if (!o) throw py::error_already_set();
  ::new (reinterpret_cast<ExprObject*>(o)->storage) Expr(std::move(e));
  return py::reinterpret_steal<py::object>(o);
}

void register_expr(py::module_& m) {
  // Colon() equals any other Colon and nothing else, so its constant hash of 0 keeps equal objects
  // hashing alike.
  py::class_<Colon>(m, "Colon",
                    "The colon argument of a call or index list, as in x(:, 1). All colons are "
                    "equal.")
      .def(py::init<>())
      .def("__str__", [](Colon const&) { return ":"; })
      .def("__repr__", [](Colon const&) { return "Colon()"; })
      .def("__eq__", [](Colon const&, py::object const& o) { return py::isinstance<Colon>(o); })
      .def("__hash__", [](Colon const&) { return 0; });

  py::class_<VarEntry>(m, "VarEntry",
                       "One dot-separated component of a variable reference: a name, and an "
                       "argument list that is None for a plain name and a tuple (maybe empty) "
                       "for a call or index such as f() or a(1, :).")
      .def_property_readonly(
          "name", [](VarEntry const& v) { return text_of(v.id().view()); }, "The identifier.")
      .def_property_readonly(
          "arguments",
          [](VarEntry const& v) -> py::object {
            // None and the empty tuple must stay apart: f has no argument list, while f() has one
            // with nothing in it.
            if (!v.arguments()) return py::none();
            py::tuple t(v.arguments()->size());
            std::size_t i = 0;
            for (Argument const& a : *v.arguments()) t[i++] = argument_of(a);
            return t;
          },
          "None without an argument list, else a tuple of Expr and Colon.")
      .def("__str__", [](VarEntry const& v) { return text_of(printed(v)); })
      .def("__repr__", [](VarEntry const& v) {
        return "VarEntry(" + std::string(py::repr(text_of(printed(v)))) + ")";
      });

  // The type has to exist before the property calls below, which add their attributes to it.
  the_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&expr_spec));
  if (!the_type) throw py::error_already_set();
  py::handle const type(reinterpret_cast<PyObject*>(the_type));
  m.add_object("Expr", type);

  property(
      type, "hash_value", [](Expr const& e) { return hash_value(e); },
      "The library's 64-bit hash, unsigned.");
  property(
      type, "id", [](Expr const& e) { return e.id(); },
      "The alternative index: 0 number, 1 string, 2 end, 3 operator, 4 variable, 5 matrix, "
      "6 unit binding, 7 concrete value.");
  // The name is looked up by alternative index, so kKinds must keep the order of Expr's
  // alternatives; at() throws for an index past the table instead of reading beyond it.
  property(
      type, "kind", [](Expr const& e) { return kKinds.at(e.id()); },
      "'number', 'string', 'end', 'operator', 'variable', 'matrix', 'unit_binding' or "
      "'concrete_value'.");
  property(type, "children", &children_of, "The sub-expressions, in order.");
  property(
      type, "op",
      [](Expr const& e) -> py::object {
        if (auto const* o = get_if<OpExpr>(&e)) return py::str(op_name(o->id()));
        return py::none();
      },
      "The operator's name ('add', 'dotpower', 'colon3', ...) of an operator application.");
  property(
      type, "text",
      [](Expr const& e) -> py::object {
        if (auto const* n = get_if<dorn::NumberString>(&e)) return text_of(n->view());
        if (auto const* s = get_if<StringExpr>(&e)) return text_of(s->text().string());
        return py::none();
      },
      "A number literal's exact text, or a string literal's content (quotes removed, doubled "
      "quotes single).");
  property(
      type, "unit",
      [](Expr const& e) -> py::object {
        if (auto const* u = get_if<UnitBindExpr>(&e)) return text_of(u->unitStr().view());
        return py::none();
      },
      "The unit text of a unit binding, as written.");
  property(
      type, "entries",
      [](Expr const& e) -> py::object {
        auto const* v = get_if<VarExpr>(&e);
        if (!v) return py::none();
        py::tuple t(v->entries().size());
        std::size_t i = 0;
        // Casting an lvalue makes pybind11 copy the entry, so a VarEntry stays usable after the
        // Expr it came from is gone.
        for (VarEntry const& entry : v->entries()) t[i++] = py::cast(entry);
        return t;
      },
      "The entries of a variable reference, a tuple of VarEntry.");
  property(
      type, "rows",
      [](Expr const& e) -> py::object {
        auto const* mx = get_if<MatrixExpr>(&e);
        if (!mx) return py::none();
        py::tuple rows(mx->rows().size());
        std::size_t i = 0;
        for (auto const& row : mx->rows()) {
          py::tuple r(row.exprs().size());
          std::size_t j = 0;
          for (Expr const& x : row.exprs()) r[j++] = py::cast(x);
          rows[i++] = std::move(r);
        }
        return rows;
      },
      "The rows of a matrix, each a tuple of Expr; a matrix never holds an empty row.");
  property(
      type, "value",
      [](Expr const& e) -> py::object {
        if (auto const* c = get_if<ConcreteValueExpr>(&e)) return py::cast(c->value());
        return py::none();
      },
      "The Value of a concrete value.");
  type.attr("from_value") = py::staticmethod(py::cpp_function(
      [](data2::core::Value const& v) { return Expr(ConcreteValueExpr(v)); }, py::arg("value"),
      "The concrete value expression holding value. Its text is a call of "
      "quorlex.ConcreteValue with the value's tokens, which resolve_concrete_values() turns "
      "back into a concrete value."));

  // Immutable: a copy is the object itself.
  type.attr("__copy__") = py::cpp_function([](py::object const& self) { return self; },
                                           py::is_method(type), "The expression itself.");
  // is_method makes pybind11 wrap the function so that Python binds the instance as its first
  // argument; a bare built-in function set on a class would not receive it. The memo that
  // copy.deepcopy passes is accepted and ignored.
  type.attr("__deepcopy__") =
      py::cpp_function([](py::object const& self, py::object const&) { return self; },
                       py::is_method(type), py::arg("memo"), "The expression itself.");

  // The function object keeps a pointer to parse_def, which therefore has to be static. With
  // METH_O, parse takes exactly one positional argument and no keyword.
  m.add_object("parse", py::reinterpret_steal<py::object>(
                            PyCFunction_NewEx(&parse_def, nullptr, py::str("data2core").ptr())));
  m.def("fingerprint", &fingerprint_of, py::arg("expr"),
        "The library's fingerprint bytes of an expression.");
  m.def(
      "used_ids",
      [](Expr const& e) {
        // Gathered in the library's set first, then in a Python set, because a frozenset cannot be
        // added to once made. A name used several times appears once: a.b(c) + a gives a and c.
        data2::core::IdSet ids;
        data2::core::UsedIds()(e, ids);
        py::set out;
        for (auto const& id : ids) out.add(text_of(id.view()));
        return py::frozenset(out);
      },
      py::arg("expr"),
      "The root names of every variable reference in the tree, in arguments and matrices "
      "too; never the names after a dot.");
  m.def(
      "is_dot_referencing", [](Expr const& e) { return data2::core::contains_dot_referencing(e); },
      py::arg("expr"),
      "Whether the tree holds a variable reference of two or more entries, such as a.b or "
      "x(1).y. Dotted operators (.*, .') have nothing to do with it.");
  m.def(
      "resolve_concrete_values",
      [](Expr const& e) {
        return data2::core::resolve_concrete_values(e, data2::core::ValueTokensToValue());
      },
      py::arg("expr"),
      "A new tree in which every reference quorlex.ConcreteValue(...) whose literal arguments "
      "read back as a value is that value's concrete value expression.");
}

}  // namespace d2py
