// Values in Python: built from NumPy arrays, scalars and lists; read as
// read-only NumPy arrays over the library's own column-major storage;
// indexed and assigned by the library's rules; converted between units.
#include "common.hpp"

#include <data2/core/convert.hpp>
#include <data2/core/expr.hpp>
#include <data2/core/indexing.hpp>
#include <data2/core/value.hpp>

#include <lang/core/array.hpp>
#include <lang/core/type.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace d2py {
namespace {

namespace lc = lang::core;
using data2::core::RefArg;
using data2::core::RefArgs;
using data2::core::Value;
using data2::core::ValueData;

// numpy and the attributes used on every call, imported once. They stay
// referenced for the life of the process, as CPython keeps numpy itself.
struct NumPy {
  // Plain handles do no reference counting, so no destructor touches Python when statics are
  // destroyed, which may be after the interpreter has shut down.
  py::handle asarray, ascontiguousarray, generic, floating, bool_, dtype, float64, uint64;
  static NumPy const& get() {
    // Runs on the first call, which must hold the GIL. If the import throws, the static stays
    // uninitialized and the next call tries again.
    static NumPy const n = [] {
      py::module_ np = py::module_::import("numpy");
      // py::object turns the lazy attribute accessor into an owned reference; release() then hands
      // that reference to the handle, and it is never given back.
      auto keep = [&](char const* name) { return py::object(np.attr(name)).release(); };
      return NumPy{keep("asarray"), keep("ascontiguousarray"),
                   keep("generic"), keep("floating"),
                   keep("bool_"),   keep("dtype"),
                   keep("float64"), keep("uint64")};
    }();
    return n;
  }
};

// The short type name for error messages, without its module: 'dict' for a dict.
std::string type_name(py::handle o) {
  return std::string(py::str(py::type::handle_of(o).attr("__name__")));
}

// The element type of a dtype, or NONE for one the library does not have.
lc::type::Id element_of(py::dtype const& dt) {
  // NumPy writes the machine's own byte order as '=' ('|' where it does not apply).
  if (dt.byteorder() != '=' && dt.byteorder() != '|') return lc::type::NONE;
  // Kind and size must both match, so int64 ('i', 8 bytes) and float32 ('f', 4 bytes) give NONE
  // and are not silently narrowed or widened.
  char const kind = dt.kind();
  auto const size = dt.itemsize();
  if (kind == 'b' && size == 1) return lc::type::LOGICAL;
  if (kind == 'i' && size == 4) return lc::type::INTEGER;
  if (kind == 'u' && size == 8) return lc::type::INDEX;
  if (kind == 'f' && size == 8) return lc::type::DOUBLE;
  return lc::type::NONE;
}

// Does not return, so the code after a call may rely on an element type that the library has.
[[noreturn]] void unsupported_dtype(py::dtype const& dt) {
  throw py::type_error("unsupported dtype " + std::string(py::str(py::handle(dt))) +
                       ": a value holds bool, int32, uint64 or float64 elements in the "
                       "machine's byte order; convert with .astype() first");
}

// Reads one element at any byte address. A bool is read through its byte, because copying a byte
// such as 2 straight into a C++ bool would leave it without a valid value; here 2 reads as true.
template <class T>
T load(char const* p) {
  if constexpr (std::is_same_v<T, bool>) {
    return *p != 0;  // a NumPy bool byte other than 0 and 1 still reads as a bool
  } else {
    T x;
    std::memcpy(&x, p, sizeof x);  // NumPy does not promise alignment
    return x;
  }
}

// What the copy needs of a contiguous NumPy array, read while the GIL is held.
struct Layout {
  // Borrowed from the array, which must outlive the Layout.
  char const* data;
  std::vector<unsigned long> shape;  // NumPy's own extents
  // Also true below two axes, where row-major and column-major order are the same.
  bool column_major;
};

// Elements of a contiguous array, in the library's column-major order.
template <class T>
lc::Array<T> copy_in(Layout const& from, lc::ArraySize const& size) {
  // The elements start uninitialized, so each path below has to write all n of them.
  lc::Array<T> out(size, lc::no_init);
  unsigned long const n = size.numElements();
  // Leaves before any pointer is used, and keeps zero extents out of the walk below.
  if (n == 0) return out;
  T* dst = out.x();
  if (from.column_major) {
    for (unsigned long i = 0; i < n; ++i) dst[i] = load<T>(from.data + i * sizeof(T));
    return out;
  }
  // Row-major source: read it in order, and walk the column-major position
  // along, last axis fastest.
  std::size_t const nd = from.shape.size();
  // step[k] is the distance in the destination between neighbours along axis k, and at[k] the
  // current index on that axis. A 2x3 array has steps 1 and 2.
  std::vector<unsigned long> step(nd), at(nd, 0);
  unsigned long stride = 1;
  for (std::size_t k = 0; k < nd; ++k) {
    step[k] = stride;
    stride *= from.shape[k];
  }
  unsigned long position = 0;
  for (unsigned long i = 0; i < n; ++i) {
    dst[position] = load<T>(from.data + i * sizeof(T));
    // Works like an odometer: advance the last axis, and on overflow rewind it and carry into the
    // axis before. For 2x3 the positions run 0, 2, 4; the next step gives 6, which rewinds by 2 *
    // 3 to 0 and carries 1 to the first axis, so the second row goes to 1, 3, 5. The test k-- > 0
    // lets the unsigned k reach 0 without wrapping inside the loop.
    for (std::size_t k = nd; k-- > 0;) {
      position += step[k];
      if (++at[k] < from.shape[k]) break;
      position -= step[k] * from.shape[k];
      at[k] = 0;
    }
  }
  return out;
}

// Checks dtype and layout, then hands over to the typed copy above. It converts nothing: callers
// that accept other dtypes or strided arrays must convert them first.
ValueData copy_in(py::array const& a) {
  lc::type::Id const id = element_of(a.dtype());
  if (id == lc::type::NONE) unsupported_dtype(a.dtype());
  // Either order will do, but a strided view such as a[::2] of a longer array has neither flag and
  // is refused.
  if ((a.flags() & (py::array::c_style | py::array::f_style)) == 0)
    throw py::type_error(
        "the array is not contiguous: pass a C- or Fortran-contiguous array, for example "
        "numpy.ascontiguousarray(a)");
  // When an array has both flags, as a 1xn one does, the plain column-major loop is taken.
  Layout from{static_cast<char const*>(a.data()),
              {},
              a.ndim() < 2 || (a.flags() & py::array::f_style) != 0};
  for (py::ssize_t k = 0; k < a.ndim(); ++k)
    from.shape.push_back(static_cast<unsigned long>(a.shape(k)));
  // A 0-d array is 1x1 and a 1-d array of n a 1xn row, as [1, 2, 3] is written
  // in the language.
  std::vector<unsigned long> dims = from.shape;
  // Pads only dims, in front: () becomes 1x1 and (3) becomes 1x3. from.shape stays unpadded, which
  // does no harm because arrays below two axes are copied without looking at it.
  if (dims.size() < 2) dims.insert(dims.begin(), 2 - dims.size(), 1);
  lc::ArraySize const size(dims.data(), dims.size());
  // dispatch turns the run-time id into a compile-time element type. The lambda refers to locals
  // by reference, so it must run before this function returns, as both calls below do.
  auto build = [&] {
    return lc::type::dispatch(id, [&](auto t) -> ValueData {
      return ValueData(copy_in<typename decltype(t)::type>(from, size));
    });
  };
  if (size.numElements() >= kReleaseElements) {
    // `a` keeps the elements alive; the copy touches no Python object.
    py::gil_scoped_release unlocked;
    // The result is complete before the guard takes the GIL back, which it also does when the copy
    // throws.
    return build();
  }
  return build();
}

// NumPy scalars are not arrays, hence the second test. np.float64 is also a Python float, so
// data_of asks this first to keep NumPy data under the strict dtype rule.
bool is_numpy(py::handle o) {
  return py::isinstance<py::array>(o) || py::isinstance(o, NumPy::get().generic);
}

}  // namespace

// Two sets of rules meet here. NumPy data keeps its dtype, and a dtype argument is only compared
// with it; Python scalars and lists are converted, to the dtype given or else to bool or float64.
ValueData data_of(py::handle data, py::handle dtype) {
  NumPy const& np = NumPy::get();
  if (is_numpy(data)) {
    // asarray returns an existing array as it is and makes a 0-d array of a scalar. The release
    // and steal pair passes on the reference without changing its count.
    py::array a = py::reinterpret_steal<py::array>(np.asarray(data).release());
    if (!dtype.is_none() &&
        !a.dtype().equal(py::reinterpret_steal<py::dtype>(np.dtype(dtype).release())))
      throw py::type_error("the array's dtype " + std::string(py::str(py::handle(a.dtype()))) +
                           " is not the dtype asked for; convert with .astype() first");
    return copy_in(a);
  }
  // Tested before asarray, which would wrap nearly any object, a dict for example, in an array of
  // dtype object.
  bool const scalar_or_list = PyBool_Check(data.ptr()) || PyLong_Check(data.ptr()) ||
                              PyFloat_Check(data.ptr()) || PyList_Check(data.ptr()) ||
                              PyTuple_Check(data.ptr());
  if (!scalar_or_list)
    throw py::type_error(
        "a value is made from a NumPy array, a bool, int or float, or a list of "
        "them, not " +
        type_name(data));
  if (!dtype.is_none()) {
    // The dtype is checked before the data is converted to it, so an unsupported one is reported
    // by its own name.
    py::dtype const dt = py::reinterpret_steal<py::dtype>(np.dtype(dtype).release());
    if (element_of(dt) == lc::type::NONE) unsupported_dtype(dt);
    return copy_in(py::reinterpret_steal<py::array>(np.asarray(data, dt).release()));
  }
  // NumPy infers the common type. [True, False] stays bool, [True, 2] becomes integer and then
  // float64, and [] is float64 at once and gives a 1x0 value. Integers too large for NumPy's own
  // types arrive as dtype object and are refused below.
  py::array a = py::reinterpret_steal<py::array>(np.asarray(data).release());
  char const kind = a.dtype().kind();
  if (kind == 'b') return copy_in(a);
  if (kind == 'i' || kind == 'u' || kind == 'f')
    return copy_in(py::reinterpret_steal<py::array>(np.asarray(a, np.float64).release()));
  throw py::type_error("a list for a value holds bools, ints or floats, not elements of dtype " +
                       std::string(py::str(py::handle(a.dtype()))));
}

// A Value keeps its unit and element type; anything else becomes dimensionless under the default
// rules of data_of, so a plain 3 is a double.
Value value_of(py::handle data) {
  if (py::isinstance<Value>(data)) return data.cast<Value const&>();
  return Value(data_of(data, py::none()), units2::core::Expr());
}

namespace {

// f(array) for the value's array: the one place that reaches the data's
// alternatives, through ValueData's member visit until a free visit replaces it.
template <class F>
decltype(auto) with_array(Value const& v, F&& f) {
  return visit(std::forward<F>(f), v.data());
}

// A read-only NumPy array over the value's elements, which a copy of the
// library's array handle keeps alive for as long as NumPy holds the view.
py::array array_of(Value const& v) {
  // The return type is spelled out so that the visitor gives py::array for every element type.
  return with_array(v, [](auto const& a) -> py::array {
    using T = typename std::decay_t<decltype(a)>::value_type;
    std::vector<py::ssize_t> shape, strides;
    // Strides count bytes and grow from the first axis, which is what makes the view column-major:
    // a 2x3 double has strides 8 and 16.
    py::ssize_t stride = sizeof(T);
    for (unsigned long extent : a.size()) {
      shape.push_back(static_cast<py::ssize_t>(extent));
      strides.push_back(stride);
      stride *= static_cast<py::ssize_t>(extent);
    }
    py::array out;
    if (a.size().numElements() == 0) {
      out = py::array(py::dtype::of<T>(), shape, strides);  // no storage to share
    } else {
      // The capsule becomes the NumPy array's base object, and its deleter drops this handle when
      // the last view of the array is gone.
      auto* keep = new lc::Array<T>(a);
      py::capsule owner(keep, [](void* p) { delete static_cast<lc::Array<T>*>(p); });
      out = py::array(py::dtype::of<T>(), shape, strides, a.begin(), owner);
    }
    // The storage belongs to the library's array, so a write through NumPy would get past the
    // assignment rules that __setitem__ applies.
    out.attr("setflags")(py::arg("write") = false);
    return out;
  });
}

// Counts elements and ignores the shape, so a 1x1x1 value passes while an empty one raises
// ValueError.
py::object item_of(Value const& v) {
  if (v.data().size().numElements() != 1)
    throw py::value_error("item() needs a value of one element, not " +
                          std::to_string(v.data().size().numElements()));
  return with_array(v, [](auto const& a) -> py::object { return py::cast(*a.begin()); });
}

// A 1x1 index value, exact over the whole 64-bit range; as a double, 2**53 + 1 would already be
// rounded.
RefArg scalar_index(unsigned long position) {
  lc::Array<unsigned long> a(lc::ArraySize{1, 1}, {position});
  return RefArg(Value(ValueData(std::move(a)), units2::core::Expr()));
}
// The same for other element types: bool gives a logical subscript, and double leaves it to the
// library to judge the number.
template <class T>
RefArg scalar_subscript(T x) {
  lc::Array<T> a(lc::ArraySize{1, 1}, {x});
  return RefArg(Value(ValueData(std::move(a)), units2::core::Expr()));
}

// One subscript: a colon, a Value, or positions from a Python number or array.
RefArg subscript_of(py::handle item) {
  // The order of the tests below matters, since several Python types answer to more than one of
  // them.
  NumPy const& np = NumPy::get();
  PyObject* p = item.ptr();
  if (PySlice_Check(p)) {
    auto const* s = reinterpret_cast<PySliceObject const*>(p);
    // Python's 1:3 leaves out its end, so a slice with bounds is refused and not reinterpreted.
    if (s->start == Py_None && s->stop == Py_None && s->step == Py_None) return RefArg();
    throw py::type_error(
        "only the whole slice ':' is a subscript (a colon); pass other positions as a list, "
        "one-based and with the last included");
  }
  if (py::isinstance<data2::core::Colon>(item)) return RefArg();
  if (py::isinstance<Value>(item)) return RefArg(item.cast<Value const&>());
  // Arrays first: NumPy gives a one-element array an __index__ of its own.
  bool const sequence = py::isinstance<py::array>(item) || PyList_Check(p) || PyTuple_Check(p);
  if (!sequence) {
    // Must come before the integer test: Python's bool is an int, so True would otherwise be read
    // as position 1 and not as a logical subscript.
    if (PyBool_Check(p) || py::isinstance(item, np.bool_))
      return scalar_subscript<bool>(PyObject_IsTrue(p) == 1);
    // Accepts whatever defines __index__, NumPy integers included. PyNumber_Index returns a new
    // reference, or null with an error set.
    if (PyIndex_Check(p) && !PyFloat_Check(p)) {
      py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(p));
      if (!n) throw py::error_already_set();
      // On failure this returns the largest unsigned value, which 2**64 - 1 also gives
      // legitimately, so only PyErr_Occurred() can tell them apart.
      unsigned long long const u = PyLong_AsUnsignedLongLong(n.ptr());
      if (!PyErr_Occurred()) return scalar_index(static_cast<unsigned long>(u));
      // Negative or beyond 64 bits: as a double, which the library rejects.
      PyErr_Clear();
      // Only the sign survives: -5 becomes -1.0 and 2**64 becomes infinity. Zero fits the unsigned
      // type and has already gone on to the library as 0.
      bool const negative = n < py::int_(0);
      return scalar_subscript<double>(negative ? -1.0 : std::numeric_limits<double>::infinity());
    }
    // np.floating covers scalars such as np.float32 that are not Python floats. Fractions are
    // passed on unrounded.
    if (PyFloat_Check(p) || py::isinstance(item, np.floating))
      return scalar_subscript<double>(py::cast<double>(item));
    throw py::type_error(
        "a subscript is an int, a float, a bool, ':', a Value, a list or a "
        "NumPy array, not " +
        type_name(item));
  }
  // Gathers lists and strided arrays into contiguous memory, which copy_in insists on.
  py::array a = py::reinterpret_steal<py::array>(np.ascontiguousarray(item).release());
  char const kind = a.dtype().kind();
  // Any integer dtype names positions: exactly as uint64 when none is
  // negative, as doubles otherwise (which the library rejects).
  if (kind == 'i' || kind == 'u') {
    // min() raises on an empty array, hence the size test; unsigned kinds cannot be negative and
    // skip the scan.
    bool negative = false;
    if (kind == 'i' && a.size() != 0) negative = a.attr("min")().cast<long long>() < 0;
    a = py::reinterpret_steal<py::array>(
        np.ascontiguousarray(a, negative ? np.float64 : np.uint64).release());
  } else if (kind == 'f') {
    // Other float widths are converted, because float64 is the one floating type that element_of
    // accepts.
    a = py::reinterpret_steal<py::array>(np.ascontiguousarray(a, np.float64).release());
  } else if (kind != 'b') {
    throw py::type_error(
        "a subscript array holds bools, integers or floats, not elements of "
        "dtype " +
        std::string(py::str(py::handle(a.dtype()))));
  }
  // A list such as [1, 3] arrives here as a 1-d array and so becomes a 1x2 row.
  return RefArg(Value(copy_in(a), units2::core::Expr()));
}

// Python passes v[1, 2] as the tuple (1, 2) and v[1] as the bare key. So v[(1, 2)] means two
// subscripts, while v[[1, 2]] is one subscript with two positions.
RefArgs subscripts_of(py::handle key) {
  RefArgs subs;
  if (PyTuple_Check(key.ptr())) {
    for (py::handle item : py::reinterpret_borrow<py::tuple>(key))
      subs.push_back(subscript_of(item));
  } else {
    subs.push_back(subscript_of(key));
  }
  return subs;
}

unsigned long elements(Value const& v) { return v.data().size().numElements(); }

// Estimates the work by adding the subscripts' elements to the value's own. A colon carries no
// value to count and must be skipped.
bool large(Value const& v, RefArgs const& subs) {
  unsigned long n = elements(v);
  for (RefArg const& s : subs)
    if (!s.is_colon()) n += elements(s.value());
  return n >= kReleaseElements;
}

// When release is true, f runs without the GIL and must not touch Python objects. Callers
// therefore prepare library values first and let f use only those.
template <class F>
Value maybe_unlocked(bool release, F&& f) {
  if (release) {
    py::gil_scoped_release unlocked;
    return f();
  }
  return f();
}

// Goes through the type's own operator<<, so the text is the same as C++ code would print.
template <class T>
std::string printed(T const& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

}  // namespace

// Registers Value and the functions convert and fingerprint. Only __setitem__ changes an existing
// object; the other operations return new objects or views. Those that may release the GIL share
// one order: read the Python arguments, copy the Value, compute from the copies.
void register_value(py::module_& m) {
  py::class_<Value>(m, "Value",
                    R"(An array of logical, integer, index or double elements with a unit.

Value(data=None, unit="", dtype=None): data is a NumPy array of dtype bool,
int32, uint64 or float64 (C- or Fortran-contiguous), a NumPy scalar of those,
or a Python bool, int or float or a (nested) list of them. A 0-d array is a
1x1 value and a 1-d array of n a 1xn row; lists become logical when they hold
only bools and double otherwise, unless dtype names the element type. The
elements are copied into the library's column-major storage. None gives the
empty logical 0x1 value. The unit is a unit text ("" is dimensionless); only
double values may carry a unit with factors.

The value's elements are read, without copying, as the read-only NumPy array
value.array. Indexing follows the library's rules (see the module's
documentation): v[i], v[i, j], ... return a new Value; v[...] = x replaces
this object's value by a new one and leaves arrays read before untouched.)")
      .def(py::init([](py::object const& data, Text const& unit, py::object const& dtype) {
             // The unit is read first, so a bad unit text raises before any elements are copied.
             units2::core::Expr const u = unit_of(unit.bytes);
             if (data.is_none()) return Value(ValueData(), u);
             // data_of would refuse a Value too, but its message would not point to convert().
             if (py::isinstance<Value>(data))
               throw py::type_error(
                   "a Value is made from elements, not from a Value; use "
                   "convert() to change a value's unit");
             return Value(data_of(data, dtype), u);
           }),
           py::arg("data") = py::none(), py::arg("unit") = py::str(""),
           py::arg("dtype") = py::none())
      .def_property_readonly("array", &array_of,
                             "The elements as a read-only NumPy array (Fortran order) over the "
                             "value's own storage, which it keeps alive; constant time.")
      .def_property_readonly(
          "unit", [](Value const& v) { return text_of(data2::core::unit_text_bytes(v.unit())); },
          "The canonical unit text ('1' when dimensionless).")
      .def_property_readonly(
          "size",
          [](Value const& v) {
            auto const& s = v.data().size();
            py::tuple t(s.size());
            for (std::size_t k = 0; k < s.size(); ++k) t[k] = py::int_(s(k));
            return t;
          },
          "The extents, at least two of them (the shape of value.array).")
      .def_property_readonly(
          "num_elements", [](Value const& v) { return v.data().size().numElements(); },
          "The number of elements.")
      .def_property_readonly(
          "element_type", [](Value const& v) { return printed(v.data().id()); },
          "'logical', 'integer', 'index' or 'double'.")
      .def_property_readonly(
          "dtype",
          [](Value const& v) {
            return lc::type::dispatch(
                v.data().id(), [](auto t) { return py::dtype::of<typename decltype(t)::type>(); });
          },
          "The NumPy dtype of the elements: bool, int32, uint64 or float64.")
      .def("item", &item_of, "The one element of a one-element value, as a Python number.")
      .def(
          "__array__",
          [](Value const& v, py::object const& dtype, py::object const&) -> py::object {
            // Without a dtype the read-only view itself goes out. With one, asarray converts, and
            // it returns the same view when the dtype already matches.
            py::array a = array_of(v);
            if (dtype.is_none()) return a;
            return NumPy::get().asarray(a, dtype);
          },
          py::arg("dtype") = py::none(), py::arg("copy") = py::none())
      .def(
          "__getitem__",
          [](Value const& self, py::object const& key) {
            RefArgs const subs = subscripts_of(key);
            // A copy of its own, so that another Python thread assigning to this object while the
            // GIL is released does not disturb the read.
            Value const source = self;
            return maybe_unlocked(large(source, subs),
                                  [&] { return data2::core::subsref(source, subs); });
          },
          "value[key]: the selected elements as a new Value, by the library's indexing rules "
          "(one-based; one subscript linear, several by dimension).")
      .def(
          "__setitem__",
          [](Value& self, py::object const& key, py::object const& assigned) {
            // Key and assigned value are turned into library values while the GIL is held; the
            // unlocked call then works on these and on target alone.
            RefArgs const subs = subscripts_of(key);
            Value const x = value_of(assigned);
            Value const target = self;
            Value result = maybe_unlocked(large(target, subs) || elements(x) >= kReleaseElements,
                                          [&] { return data2::core::subsasgn(target, subs, x); });
            // Assigned last and with the GIL held again. If subsasgn throws, this line is not
            // reached and the object keeps its old value.
            self = std::move(result);
          },
          "value[key] = x: this object holds the value with the selected elements replaced, "
          "grown where the rules allow; x is converted to the value's unit and element type.")
      .def("__iter__",
           [](Value const&) -> py::object {
             // Without this method Python would iterate through __getitem__ with 0, 1, 2 and so
             // on, starting at a position that does not exist here.
             throw py::type_error(
                 "a Value is not iterable (its positions start at 1); iterate "
                 "over value.array");
           })
      .def("__eq__",
           [](Value const& a, py::object const& b) -> py::object {
             // For a plain number or an array Python then tries the other operand's comparison;
             // there is no elementwise comparison on this side.
             if (!py::isinstance<Value>(b))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(a == b.cast<Value const&>());
           })
      .def("__ne__",
           [](Value const& a, py::object const& b) -> py::object {
             if (!py::isinstance<Value>(b))
               return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             // Negates == so that the two operators cannot disagree.
             return py::bool_(!(a == b.cast<Value const&>()));
           })
      .def("__copy__", [](Value const& v) { return v; })
      .def(
          "__deepcopy__", [](Value const& v, py::object const&) { return v; }, py::arg("memo"))
      .def("__str__", [](Value const& v) { return text_of(data2::core::to_user_string(v)); })
      .def("__repr__", [](Value const& v) {
        return "Value(" + std::string(py::str(text_of(printed(v)))) + ")";
      });
  // Assignment changes the object, so it has no hash.
  m.attr("Value").attr("__hash__") = py::none();

  m.def(
      "convert",
      [](Value const& value, Text const& unit, bool affine) {
        units2::core::Expr const to = unit_of(unit.bytes);
        // Copied for the same reason as in __getitem__: the conversion may run while other threads
        // assign to the object.
        Value const source = value;
        auto const mode =
            affine ? data2::core::linear_affine::AFFINE : data2::core::linear_affine::LINEAR;
        return maybe_unlocked(elements(source) >= kReleaseElements,
                              [&] { return data2::core::convert(source, to, mode); });
      },
      py::arg("value"), py::arg("unit"), py::arg("affine") = false,
      "The value in another unit: scaled (linear), or scaled and offset (affine, as between "
      "degC and degF). A value already in that unit comes back as it is. Raises UnitError for "
      "units that do not convert and for non-double elements.");
  m.def(
      "fingerprint",
      [](Value const& v) {
        // Pieces are appended by length, so zero bytes are kept, and they go out as bytes because
        // they need not be text.
        std::string out;
        data2::core::Sink sink = [&out](char const* p, unsigned long n) { out.append(p, n); };
        incorporate_data(sink, v);
        return py::bytes(out);
      },
      py::arg("value"), "The library's fingerprint bytes of a value.");
}

}  // namespace d2py
