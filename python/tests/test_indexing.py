"""Indexing from Python by the library's rules: the cases of the C++ tests of
indexed reference and assignment, the errors with the library's messages,
and the Python forms a subscript may take."""

import numpy as np
import pytest

import data2core
from data2core import Value
from helpers import elements, fortran, iota

C = slice(None)  # the colon


def col(*items):
    return [[x] for x in items]


def mask(extents, items):
    return fortran(extents, items, bool)


def empty(*extents):
    return np.zeros(extents)


REFERENCE = [
    ("single colon gives a column", iota(2, 3), C, (6, 1), [1, 2, 3, 4, 5, 6]),
    ("row by column index keeps the row", iota(1, 5), col(2, 4), (1, 2), [2, 4]),
    ("column by row index keeps the column", iota(5, 1), [1, 2, 3], (3, 1), [1, 2, 3]),
    ("matrix takes the index's shape", iota(2, 3), [1, 2], (1, 2), [1, 2]),
    ("scalar takes the index's shape", iota(1, 1), [1, 1, 1], (1, 3), [1, 1, 1]),
    ("repeats and order", iota(1, 3), [3, 3, 1], (1, 3), [3, 3, 1]),
    ("matrix index", iota(2, 3), fortran((2, 2), [6, 5, 4, 3]), (2, 2), [6, 5, 4, 3]),
    ("3-D source, linear", iota(2, 3, 4), [24, 1], (1, 2), [24, 1]),
    ("row mask", iota(1, 5), mask((1, 5), [0, 1, 0, 1, 0]), (1, 2), [2, 4]),
    ("matrix mask gives a column", iota(2, 2), mask((2, 2), [1, 0, 0, 1]), (2, 1), [1, 4]),
    ("mask shorter than the source", iota(1, 5), mask((1, 2), [0, 1]), (1, 1), [2]),
    ("row of a matrix", iota(2, 3), (2, C), (1, 3), [2, 4, 6]),
    ("columns of a matrix", iota(2, 3), (C, [1, 3]), (2, 2), [1, 2, 5, 6]),
    ("all of a matrix", iota(2, 3), (C, C), (2, 3), [1, 2, 3, 4, 5, 6]),
    ("mask on a dimension", iota(2, 3), (C, mask((1, 3), [0, 1, 1])), (2, 2), [3, 4, 5, 6]),
    ("last subscript folds", iota(2, 3, 4), (1, 12), (1, 1), [23]),
    ("folded colon", iota(2, 3, 4), (2, C), (1, 12), list(range(2, 25, 2))),
    ("3-D element", iota(2, 3, 4), (2, 3, 4), (1, 1), [24]),
    ("3-D page", iota(2, 3, 4), (C, C, 2), (2, 3), [7, 8, 9, 10, 11, 12]),
    ("3-D selection", iota(2, 3, 4), (2, [1, 3], [2, 4]), (1, 2, 2), [8, 12, 20, 24]),
    ("more subscripts than dimensions", iota(2, 3), (2, 3, 1), (1, 1), [6]),
    ("empty index gives 0x0", iota(2, 3), empty(0, 0), (0, 0), []),
    ("1x0 index on a column gives 0x1", iota(5, 1), empty(1, 0), (0, 1), []),
    ("colon of 0x0", iota(0, 0), C, (0, 1), []),
    ("all-false mask", iota(1, 3), mask((1, 3), [0, 0, 0]), (1, 0), []),
]


@pytest.mark.parametrize("name, source, key, size, items", REFERENCE,
                         ids=[c[0] for c in REFERENCE])
def test_reference(name, source, key, size, items):
    before = elements(source)
    r = source[key]
    assert r.size == size
    assert elements(r) == items
    assert elements(source) == before


ASSIGNMENT = [
    ("row grows", iota(1, 3), 5, 9, (1, 5), [1, 2, 3, 0, 9]),
    ("column grows", iota(3, 1), 5, 9, (5, 1), [1, 2, 3, 0, 9]),
    ("scalar grows into a row", iota(1, 1), 3, 9, (1, 3), [1, 0, 9]),
    ("0x1 grows into a column", iota(0, 1), 2, 9, (2, 1), [0, 9]),
    ("colon, all elements", iota(2, 2), C, [5, 6, 7, 8], (2, 2), [5, 6, 7, 8]),
    ("colon, one element", iota(2, 2), C, 7, (2, 2), [7, 7, 7, 7]),
    ("list, shapes do not matter", iota(2, 2), [1, 2], col(5, 6), (2, 2), [5, 6, 3, 4]),
    ("list, one element", iota(2, 2), [4, 1], 0, (2, 2), [0, 2, 3, 0]),
    ("last write wins", iota(1, 3), [2, 2], [5, 6], (1, 3), [1, 6, 3]),
    ("mask", iota(1, 3), mask((1, 3), [1, 0, 1]), [7, 8], (1, 3), [7, 2, 8]),
    ("empty list, scalar", iota(1, 3), empty(1, 0), 5, (1, 3), [1, 2, 3]),
    ("matrix grows", iota(2, 2), (3, 3), 9, (3, 3), [1, 2, 0, 3, 4, 0, 0, 0, 9]),
    ("first column", iota(3, 3), ([1, 2, 3], 1), col(7, 8, 9), (3, 3),
     [7, 8, 9, 4, 5, 6, 7, 8, 9]),
    ("first column, scalar", iota(3, 3), ([1, 2, 3], 1), 0, (3, 3),
     [0, 0, 0, 4, 5, 6, 7, 8, 9]),
    ("new column through a colon", iota(2, 2), (C, 3), col(5, 6), (2, 3), [1, 2, 3, 4, 5, 6]),
    ("row through a colon", iota(2, 3), (2, C), [7, 8, 9], (2, 3), [1, 7, 3, 8, 5, 9]),
    ("new page", iota(2, 2), (1, 1, 2), 9, (2, 2, 2), [1, 2, 3, 4, 9, 0, 0, 0]),
    ("empty target grows", iota(0, 0), (2, 3), 1, (2, 3), [0, 0, 0, 0, 0, 1]),
    ("leading dimension of 3-D grows", iota(2, 3, 4), (3, 1), 99, (3, 3, 4), None),
]


@pytest.mark.parametrize("name, target, key, assigned, size, items", ASSIGNMENT,
                         ids=[c[0] for c in ASSIGNMENT])
def test_assignment(name, target, key, assigned, size, items):
    v = Value(target.array)
    v[key] = assigned
    assert v.size == size
    if items is not None:
        assert elements(v) == items
    assert elements(target) == elements(Value(target.array))


def test_assignment_keeps_the_target_type_and_unit():
    cases = [
        (Value([1.0, 2.0], "mm"), Value([2.0], "m"), Value([2000.0, 2.0], "mm")),
        (Value([1, 2], dtype=np.int32), 2.7, Value([2, 2], dtype=np.int32)),
        (Value([False, False]), 0.5, Value([True, False])),
        (Value([5.0, 5.0]), True, Value([1.0, 5.0])),
        (Value([5.0, 5.0]), Value([3.0], "m/km"), Value([0.003, 5.0])),
        (Value([1, 1], dtype=np.uint64), Value([-1], dtype=np.int32),
         Value([2 ** 64 - 1, 1], dtype=np.uint64)),
    ]
    for target, assigned, expected in cases:
        target[1] = assigned
        assert target == expected, (target, expected)
    t = Value([0.0, 0.0], "degC")
    t[2] = Value([212.0], "degF")
    assert elements(t)[1] == pytest.approx(100.0)


M22, M33 = iota(2, 2), iota(3, 3)
REF, VAL = "tarvon:common:data2:core:ref", "tarvon:common:data2:core:value"

REFERENCE_ERRORS = [
    ("no subscripts", iota(2, 3), (), REF, "InvalidEmptyIndexing"),
    ("column beyond", iota(2, 3), (1, 4), REF, "IndexExceedsMatrixDimensions"),
    ("linear beyond", iota(2, 3), 7, REF, "IndexExceedsMatrixDimensions"),
    ("zero", iota(2, 3), (1, 0), VAL, "InvalidIndexValue"),
    ("fraction", iota(2, 3), [1, 2.5], VAL, "InvalidIndexValue"),
    ("negative", iota(2, 3), -1, VAL, "InvalidIndexValue"),
    ("negative in an array", iota(2, 3), np.array([1, -2]), VAL, "InvalidIndexValue"),
    ("infinity", iota(2, 3), float("inf"), VAL, "InvalidIndexValue"),
    ("NaN", iota(2, 3), float("nan"), VAL, "InvalidIndexValue"),
    ("beyond 64 bits", iota(2, 3), 2 ** 70, VAL, "InvalidIndexValue"),
    ("folded span", iota(2, 3, 4), (1, 13), REF, "IndexExceedsMatrixDimensions"),
    ("mask beyond the source", iota(1, 3), mask((1, 4), [0, 0, 0, 1]), REF,
     "IndexExceedsMatrixDimensions"),
    ("index with a unit", iota(2, 3), Value([1.0], "m"), VAL, "InvalidUnitedIndex"),
    ("first error wins", iota(2, 3), (3, 0), REF, "IndexExceedsMatrixDimensions"),
    ("conversion before bounds", iota(2, 3), (0, 9), VAL, "InvalidIndexValue"),
]


@pytest.mark.parametrize("name, source, key, component, key_name", REFERENCE_ERRORS,
                         ids=[c[0] for c in REFERENCE_ERRORS])
def test_reference_errors(table, name, source, key, component, key_name):
    with pytest.raises(data2core.IndexingError) as info:
        source[key]
    e = info.value
    assert isinstance(e, IndexError) and isinstance(e, data2core.Error)
    assert (e.component, e.key, e.arguments) == (component, key_name, ())
    assert str(e) == table["messages"][key_name]


ASSIGNMENT_ERRORS = [
    ("no subscripts", M22, (), 1, "InvalidEmptyIndexing"),
    ("matrix cannot grow", M22, 5, 1, "IndexedMatrixCannotBeResized"),
    ("0x0 cannot grow linearly", iota(0, 0), 1, 1, "IndexedMatrixCannotBeResized"),
    ("3-D cannot grow linearly", iota(1, 1, 2), 3, 1, "IndexedMatrixCannotBeResized"),
    ("folded dimensions never grow", iota(2, 3, 4), (1, 13), 1, "IndexedArrayCannotBeResized"),
    ("colon count", M22, C, [1, 2, 3], "ColonIndexAssignElementCountMismatch"),
    ("list count", M22, [1, 2], [1, 2, 3], "IndexAssignElementCountMismatch"),
    ("selection shape", M33, ([1, 2, 3], 1), [1, 2, 3], "SubsassignDimMismatch"),
    ("empty value into a selection", M33, (1, 1), empty(0, 0), "SubsassignDimMismatch"),
    ("zero index", M22, 0, 1, "InvalidIndexValue"),
    ("growth before counts", M22, 5, [1, 2], "IndexedMatrixCannotBeResized"),
    ("counts before units", M22, [1, 2], Value([1.0, 2, 3], "s"),
     "IndexAssignElementCountMismatch"),
]


@pytest.mark.parametrize("name, target, key, assigned, key_name", ASSIGNMENT_ERRORS,
                         ids=[c[0] for c in ASSIGNMENT_ERRORS])
def test_assignment_errors(table, name, target, key, assigned, key_name):
    v = Value(target.array)
    before = v.array
    with pytest.raises(data2core.IndexingError) as info:
        v[key] = assigned
    assert info.value.key == key_name
    assert str(info.value) == table["messages"][key_name]
    assert v.array.tolist() == before.tolist() and v.size == target.size


def test_unit_conversion_of_the_assigned_value_comes_last():
    v = Value([1.0, 2.0], "m")
    with pytest.raises(data2core.UnitError) as info:
        v[1] = Value([1.0], "s")
    assert info.value.key == "IncompatibleUnits"
    assert elements(v) == [1.0, 2.0]


def test_subscript_forms():
    v = iota(2, 3)
    same = [3, np.int64(3), np.uint8(3), 3.0, np.float32(3.0), [3], np.array([3]),
            np.array([[3]], dtype=np.int16), Value([3.0]), Value(np.array([3], dtype=np.int32))]
    for key in same:
        assert elements(v[key]) == [3.0], key
    assert elements(v[True]) == [1.0] and v[False].size == (1, 0)
    assert elements(v[np.bool_(True)]) == [1.0]
    assert elements(v[data2core.Colon(), 2]) == [3.0, 4.0]
    assert v[(C,)] == v[C]
    # A tuple inside the key is a list of positions.
    assert elements(v[(1, 2), 3]) == [5.0, 6.0]
    for bad in [slice(1, 3), slice(None, None, 2), Ellipsis, None, "1", {1}]:
        with pytest.raises(TypeError):
            v[bad]
    with pytest.raises(TypeError):
        v[np.array(["a"])]


def test_large_inputs():
    # Large enough to be indexed with the GIL released.
    n = 100000
    v = Value(np.arange(1.0, n + 1))
    picked = v[np.arange(n, 0, -2)]
    assert picked.size == (1, n // 2) and elements(picked)[:3] == [n, n - 2, n - 4]
    v[np.arange(1, n + 1)] = 0
    assert v.array.sum() == 0
    v[n + 1] = 1
    assert v.size == (1, n + 1)
