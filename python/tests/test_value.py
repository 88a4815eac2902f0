"""Values from Python: building them from NumPy and Python data, reading them
back without copying, their identity next to the C++ library's, tokens,
conversion and unit texts."""

import gc

import numpy as np
import pytest

import data2core
from data2core import Value
from helpers import elements, fortran


def test_fingerprints_and_tokens_agree_with_the_library(table):
    for case in table["values"]:
        dtype = {"logical": bool, "integer": np.int32, "index": np.uint64,
                 "double": np.float64}[case["type"]]
        v = Value(fortran(case["size"], case["elements"], dtype), case["unit"])
        assert v.element_type == case["type"], case["name"]
        assert list(v.size) == case["size"], case["name"]
        assert data2core.fingerprint(v).hex() == case["fingerprint"], case["name"]
        assert [str(t) for t in data2core.to_tokens(v)] == case["tokens"], case["name"]
        assert data2core.from_tokens(data2core.to_tokens(v)) == v, case["name"]


def test_the_four_element_types():
    cases = [
        (np.array([True, False]), "logical", np.bool_),
        (np.array([1, -2], dtype=np.int32), "integer", np.int32),
        (np.array([1, 2], dtype=np.uint64), "index", np.uint64),
        (np.array([1.5, 2.5]), "double", np.float64),
    ]
    for data, name, dtype in cases:
        v = Value(data)
        assert v.element_type == name
        assert v.dtype == np.dtype(dtype) == v.array.dtype
        assert v.array.tolist() == [data.tolist()]


def test_shapes_and_element_order():
    c = np.arange(6.0).reshape(2, 3)
    f = np.asfortranarray(c)
    for data in (c, f):
        v = Value(data)
        assert v.size == (2, 3)
        assert elements(v) == [0, 3, 1, 4, 2, 5]  # column-major
        np.testing.assert_array_equal(v.array, c)
    cube = np.arange(24, dtype=np.int32).reshape(2, 3, 4)
    np.testing.assert_array_equal(Value(cube).array, cube)
    assert Value(np.float64(2.5)).size == (1, 1)
    assert Value(np.zeros(3)).size == (1, 3)  # 1-d is a row
    assert Value(np.zeros((0, 3))).size == (0, 3)
    assert Value(np.zeros((4, 1, 1))).size == (4, 1)  # trailing 1s beyond two dropped
    assert Value().size == (0, 1) and Value().element_type == "logical"


def test_python_scalars_and_lists():
    cases = [
        (True, "logical", (1, 1)),
        (3, "double", (1, 1)),
        (2.5, "double", (1, 1)),
        ([1, 2, 3], "double", (1, 3)),
        ([[1, 2], [3, 4]], "double", (2, 2)),
        ([True, False], "logical", (1, 2)),
        ([True, 2], "double", (1, 2)),
        ([], "double", (1, 0)),
    ]
    for data, name, size in cases:
        v = Value(data)
        assert (v.element_type, v.size) == (name, size), data
    assert Value([[1, 2], [3, 4]])[1, 2].item() == 2.0
    assert Value([1, 2], dtype=np.int32).element_type == "integer"
    assert Value(7, dtype="uint64").item() == 7


def test_unsupported_data_is_a_type_error():
    bad = [
        np.array([1, 2]),  # int64
        np.array([1, 2], dtype=np.float32),
        np.array([1, 2], dtype=">f8"),
        np.array(["a"]),
        np.arange(10.0)[::2],  # not contiguous
        np.arange(12.0).reshape(3, 4)[:, 1:3],
        np.int64(3),
        "12",
        {1: 2},
        [1, "a"],
    ]
    for data in bad:
        with pytest.raises(TypeError):
            Value(data)
    with pytest.raises(TypeError, match="contiguous"):
        Value(np.arange(10.0)[::2])
    with pytest.raises(TypeError, match="int64"):
        Value(np.array([1, 2], dtype=np.int64))
    with pytest.raises(TypeError):
        Value([1, 2], dtype=np.int64)
    with pytest.raises(TypeError):
        Value(np.zeros(2), dtype=np.int32)  # the dtype asked for is not the array's
    with pytest.raises(TypeError):
        Value(Value([1.0]))


def test_units_of_values():
    assert Value([1.0], "km/h").unit == "km/h"
    assert Value([1.0], "m*kg/s^2").unit == "kg*m/s^2"
    assert Value([1.0]).unit == "1"
    assert Value([1], "1", dtype=np.int32).unit == "1"  # dimensionless suits every type
    with pytest.raises(data2core.UnitError) as info:
        Value(np.array([1], dtype=np.int32), "m")
    assert info.value.key == "InvalidTypeForUnit"
    assert info.value.arguments == ("int32", "m")
    with pytest.raises(data2core.UnitError) as info:
        Value([1.0], "furlong")
    assert info.value.key == "UndefinedUnit"
    with pytest.raises(data2core.UnitError) as info:
        Value([1.0], "degC*m")
    assert info.value.key == "InvalidUnit"


def test_array_is_a_read_only_view_that_keeps_the_value_alive():
    v = Value(np.arange(1e6).reshape(1000, 1000))
    a, b = v.array, v.array
    assert np.shares_memory(a, b)
    assert not a.flags.writeable and a.flags.f_contiguous
    with pytest.raises(ValueError):
        a[0, 0] = 5
    del v
    gc.collect()
    assert a[999, 999] == 999999.0 and a[0, 1] == 1.0
    assert np.asarray(Value([1.0, 2.0])).tolist() == [[1.0, 2.0]]
    assert np.asarray(Value([1.0, 2.0]), dtype=np.int32).dtype == np.int32


def test_building_copies_the_data():
    data = np.array([[1.0, 2.0]])
    v = Value(data)
    data[0, 0] = 9
    assert elements(v) == [1.0, 2.0]
    assert not np.shares_memory(v.array, data)


def test_assignment_gives_the_object_a_new_value():
    v = Value([1.0, 2.0, 3.0])
    before = v.array
    v[2] = 7
    assert elements(v) == [1.0, 7.0, 3.0]
    assert before.tolist() == [[1.0, 2.0, 3.0]]
    assert not np.shares_memory(before, v.array)


def test_identity_and_protocol():
    a = Value([1.0, 2.0], "m")
    assert a == Value([1.0, 2.0], "m")
    assert a != Value([1.0, 2.0], "mm")
    assert a != Value(np.array([1, 2], dtype=np.int32))
    assert a != [1.0, 2.0]
    assert data2core.fingerprint(Value([-0.0])) == data2core.fingerprint(Value([0.0]))
    with pytest.raises(TypeError):
        hash(a)  # assignment changes a value, so it has no hash
    with pytest.raises(TypeError):
        iter(a)  # positions start at 1; iterate over value.array
    with pytest.raises(ValueError):
        a.item()
    assert Value([[True]]).item() is True
    assert str(a) == "{[1 2], 'm'}"
    assert repr(Value([2.5])) == 'Value({2.5, "1"})'
    import copy
    c = copy.deepcopy(a)
    c[1] = Value([5.0], "m")
    assert elements(a) == [1.0, 2.0]


def test_tokens():
    v = Value(np.array([[1, 2, 3]], dtype=np.int32))
    tokens = data2core.to_tokens(v)
    assert [t.kind for t in tokens] == ["string"] + ["numeric"] * 6 + ["string"]
    assert [t.text for t in tokens] == ["integer", "2", "1", "3", "1", "2", "3", "1"]
    assert data2core.from_tokens(tokens) == v
    assert data2core.from_tokens(tokens + [data2core.Token.numeric("9")]) == v
    S, N = data2core.Token.string, data2core.Token.numeric
    assert S("it's") != N("it's")
    assert str(S("it's")) == "'it's'" and str(N("-5")) == "-5"
    assert hash(S("m")) == hash(S("m")) and S("m") == S("m")
    assert repr(N("2")) == "Token.numeric('2')"
    assert data2core.fingerprint(N("12")) == b"\0" * 7 + b"\x0112"
    empty = [[], [S("double")], [S("double"), N("2"), N("1"), N("1"), N("2.5")],
             [N("1"), N("2")], [S("double"), N("2"), N("1"), N("1"), N("2.5"), S("furlong")]]
    for t in empty:
        assert data2core.from_tokens(t) is None
    with pytest.raises(ValueError):
        data2core.from_tokens([S("logical"), N("2"), N("1"), N("1"), N("abc"), S("1")])
    with pytest.raises(data2core.UnitError):
        data2core.from_tokens([S("integer"), N("2"), N("1"), N("1"), N("2"), S("m")])
    with pytest.raises(TypeError):
        data2core.from_tokens(["double"])


def test_convert():
    v = Value([[1.0, 2.5]], "km")
    m = data2core.convert(v, "m")
    assert m.unit == "m" and elements(m) == [1000.0, 2500.0]
    assert elements(v) == [1.0, 2.5]
    c = Value([0.0, 100.0], "degC")
    f = data2core.convert(c, "degF", affine=True)
    assert elements(f) == [32.0, 212.0]
    assert elements(data2core.convert(c, "degF")) == [0.0, 180.0]  # a difference
    assert data2core.convert(Value([True]), "1") == Value([True])  # same unit: untouched
    with pytest.raises(data2core.UnitError) as info:
        data2core.convert(v, "s")
    assert info.value.key == "IncompatibleUnits"
    with pytest.raises(data2core.UnitError) as info:
        data2core.convert(Value(np.array([1], dtype=np.int32)), "m/km")
    assert info.value.key == "InvalidTypeForUnit"
    big = Value(np.linspace(0, 1, 10 ** 6), "mm")
    assert data2core.convert(big, "m").array[0, -1] == pytest.approx(1e-3)


def test_unit_texts():
    u = data2core.units
    import data2core.units as imported
    assert imported is u
    for text, valid in [("m/s", True), ("", True), ("1", True), ("degC", True),
                        ("degC*m", False), ("furlong", False), ("m//s", False)]:
        assert u.is_valid(text) is valid, text
    assert u.commensurate("km/h", "m/s") and not u.commensurate("m", "s")
    assert u.commensurate("rad", "deg") and not u.commensurate("rad", "1")
    assert u.factor("km", "m") == 1000.0
    assert u.factor("degC", "degF") == pytest.approx(1.8)
    with pytest.raises(data2core.UnitError):
        u.factor("m", "s")
    with pytest.raises(data2core.UnitError):
        u.commensurate("furlong", "m")
