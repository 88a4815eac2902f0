"""Builders shared by the value and indexing tests."""

import numpy as np

import data2core


def iota(*extents, dtype=np.float64, unit=""):
    """1..n in the library's (column-major) order, as a Value."""
    n = int(np.prod(extents))
    return data2core.Value(np.arange(1, n + 1).astype(dtype).reshape(extents, order="F"), unit)


def elements(value):
    """The elements in the library's linear order, as a list."""
    return value.array.flatten(order="F").tolist()


def fortran(extents, items, dtype=np.float64):
    """A NumPy array of the given extents holding items in column-major order."""
    return np.array(items, dtype=dtype).reshape(extents, order="F")
