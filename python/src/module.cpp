// The extension module data2core: its documentation and the registration of
// every family.
#include "common.hpp"

#include <data2/core/version.hpp>

namespace {

// Python shows this text as the module's help. In a raw string, a closing parenthesis directly
// followed by a double quote ends the literal, so the text must not contain that pair. The linear
// rule in the table works out like this: v[4] of a 2x3 is zero-based element 3, and with two rows
// per column 3 / 2 = 1 and 3 % 2 = 1, hence column 2, row 2. In v[1, 6] of a 2x3x2 the last
// subscript runs over 3 * 2 = 6 positions, so 6 is column 3 of the second page.
char const* const kDoc =
    R"(Parameter expressions of an array language with units, and united arrays.

  >>> import data2core, numpy as np
  >>> e = data2core.parse("a.b(1, :) + 2")
  >>> str(e), e.kind, e.op, sorted(data2core.used_ids(e))
  ('a.b(1, :) + 2', 'operator', 'add', ['a'])
  >>> v = data2core.Value(np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]), "mm")
  >>> v[2, :].array, data2core.convert(v, "m")[1].item()
  (array([[4., 5., 6.]]), 0.001)

Expressions: parse() gives an immutable Expr; str() is its canonical text,
== and hash() are the library's, fingerprint() its bytes. Values: a Value is
an array of logical, integer, index or double elements (NumPy bool, int32,
uint64, float64) with a unit; value.array reads it without copying.

Texts are str (UTF-8; bytes that are not UTF-8 travel as surrogateescape
characters, so every byte string survives the round trip) or bytes.

Indexing: the library's rules beside NumPy's

                     Value (the library)                  NumPy
  first position     1: v[1]                              0: a[0]
  negative position  an IndexingError                     counts from the end
  one subscript      linear: every element in column-     the first axis
                     major order; v[4] of a 2x3 is row
                     2, column 2
  several            one per dimension; the last one      one per axis; missing
  subscripts         spans all later dimensions: v[1, 6]  axes are taken whole
                     of a 2x3x2 is the last of row 1
  colon              slice(None) only, v[:] or v[:, 2];   any start:stop:step
                     v[:] is a column of all elements;
                     other slices are a TypeError (write
                     the positions as a list instead)
  lists and arrays   positions in any order, repeats      the same (integer
                     allowed; the result has the index's  array indexing)
                     shape, or the source's orientation
                     when both are vectors
  masks              a logical subscript selects its      the same, but the
                     true elements; it may be shorter     mask must match
                     than what it indexes
  result             always a Value of two or more        integer subscripts
                     dimensions: v[2, :] of a 2x3 is 1x3, drop axes: a[1, :]
                     v[2, 3] is 1x1 (item() gives the     is (3,), a[1, 2] a
                     number)                              scalar
  assigning beyond   grows a vector (1xn or nx1) with a   an IndexError
  the end            single subscript, and any dimension
                     with as many subscripts as
                     dimensions; new elements are 0
  assigned values    one element fills the whole          broadcasting
                     selection; otherwise the element
                     count (one subscript) or the size
                     (several) must match
  element types      the assigned value is converted to   cast to the array's
                     the target's unit (affinely) and     dtype
                     element type
  views              none: v[...] copies; v[...] = x      basic slices are
                     makes v hold a new value and leaves  views; assignment
                     arrays read before unchanged         writes in place

Errors: every error the library reports to users is a data2core.Error (a
ValueError) carrying the message text and its component, key and arguments;
SyntaxError, IndexingError (also an IndexError) and UnitError name the
common kinds. Inputs of the wrong Python type are TypeErrors.

Threads: parse, convert and indexing of large inputs run with the GIL
released; expressions and values may be shared by threads.)";

}  // namespace

// Runs once, when Python imports the module. The name given here has to match both the extension's
// file name and the "data2core." prefix that the exception classes and Expr carry in their
// qualified names. An exception thrown by a registration makes the import fail.
PYBIND11_MODULE(data2core, m) {
  m.doc() = kDoc;
  // Asked of the library at import rather than written down here, so the two cannot drift apart.
  m.attr("__version__") = data2::core::version();
  // Goes first because raise() calls the class pointers this fills in, and they are null before
  // it; from here on a library message can be turned into its Python class.
  d2py::register_errors(m);
  d2py::register_value(m);
  // Makes the Expr type. Until it has run, is_expr finds no match and new_expr has no type to
  // allocate from, so no bound function may take or return an expression during the steps before.
  d2py::register_expr(m);
  d2py::register_tokens(m);
  d2py::register_units(m);
}
