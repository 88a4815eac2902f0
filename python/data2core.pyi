# Type stubs of the extension module data2core: parameter expressions of an
# array language with units, and united arrays over NumPy.
from typing import Any, Iterable, Literal, Optional, Union, final, overload

import numpy as np
import numpy.typing as npt

__version__: str

Text = Union[str, bytes]
ElementKind = Literal["logical", "integer", "index", "double"]
ExprKind = Literal[
    "number", "string", "end", "operator", "variable", "matrix", "unit_binding", "concrete_value"
]
# A subscript: a one-based position, a float holding one, a logical scalar,
# the colon (slice(None) or Colon()), a Value, or positions or a mask as a
# list or NumPy array.
Subscript = Union[
    int, float, bool, np.integer, np.floating, np.bool_, slice, "Colon", "Value",
    list, tuple, npt.NDArray[Any],
]
Key = Union[Subscript, tuple[Subscript, ...]]

class Error(ValueError):
    """An error the library reports to its users; str() is the message text."""

    component: str
    key: str
    arguments: tuple[Union[int, str], ...]

class SyntaxError(Error):
    """Expression text that does not parse; arguments holds the text as read.

    offset, line and column (1-based) place the problem in the text as
    given, in bytes (UTF-8 for a str); None unless raised by parse()."""

    offset: Optional[int]
    line: Optional[int]
    column: Optional[int]

class IndexingError(Error, IndexError):
    """A subscript that names no position, reaches too far, or does not fit."""

class UnitError(Error):
    """A unit text that does not read, is unknown or invalid, or does not convert."""

@final
class Colon:
    """The colon argument of a call or index list. All colons are equal."""

    def __init__(self) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class VarEntry:
    """One dot-separated component of a variable reference."""

    @property
    def name(self) -> str:
        """The identifier."""
    @property
    def arguments(self) -> Optional[tuple[Union["Expr", Colon], ...]]:
        """None without an argument list, else its arguments."""

@final
class Expr:
    """An expression tree, immutable; str() is its canonical text."""

    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __copy__(self) -> "Expr": ...
    def __deepcopy__(self, memo: Any) -> "Expr": ...
    @property
    def hash_value(self) -> int:
        """The library's 64-bit hash, unsigned."""
    @property
    def id(self) -> int:
        """The alternative index, 0 to 7."""
    @property
    def kind(self) -> ExprKind:
        """The alternative's name."""
    @property
    def children(self) -> tuple["Expr", ...]:
        """The sub-expressions, in order."""
    @property
    def op(self) -> Optional[str]:
        """The operator's name ('add', 'dotpower', ...) of an operator application."""
    @property
    def text(self) -> Optional[str]:
        """A number literal's text, or a string literal's content."""
    @property
    def unit(self) -> Optional[str]:
        """The unit text of a unit binding."""
    @property
    def entries(self) -> Optional[tuple[VarEntry, ...]]:
        """The entries of a variable reference."""
    @property
    def rows(self) -> Optional[tuple[tuple["Expr", ...], ...]]:
        """The rows of a matrix."""
    @property
    def value(self) -> Optional["Value"]:
        """The Value of a concrete value."""
    @staticmethod
    def from_value(value: "Value") -> "Expr":
        """The concrete value expression holding value."""

class Value:
    """An array of logical, integer, index or double elements with a unit."""

    __hash__: None  # type: ignore[assignment]
    def __init__(
        self,
        data: Union[npt.ArrayLike, None] = None,
        unit: Text = "",
        dtype: npt.DTypeLike = None,
    ) -> None: ...
    @property
    def array(self) -> npt.NDArray[Any]:
        """The elements as a read-only NumPy array over the value's storage."""
    @property
    def unit(self) -> str:
        """The canonical unit text ('1' when dimensionless)."""
    @property
    def size(self) -> tuple[int, ...]:
        """The extents, at least two of them."""
    @property
    def num_elements(self) -> int:
        """The number of elements."""
    @property
    def element_type(self) -> ElementKind:
        """The element type's name."""
    @property
    def dtype(self) -> np.dtype[Any]:
        """The NumPy dtype of the elements."""
    def item(self) -> Union[bool, int, float]:
        """The one element of a one-element value."""
    def __array__(self, dtype: npt.DTypeLike = None, copy: Optional[bool] = None) -> npt.NDArray[Any]: ...
    def __getitem__(self, key: Key) -> "Value": ...
    def __setitem__(self, key: Key, value: Union["Value", npt.ArrayLike]) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __copy__(self) -> "Value": ...
    def __deepcopy__(self, memo: Any) -> "Value": ...

@final
class Token:
    """One item of a value's token list: a string or a numeric token."""

    @staticmethod
    def string(text: Text) -> "Token":
        """A string token."""
    @staticmethod
    def numeric(text: Text) -> "Token":
        """A numeric token."""
    @property
    def kind(self) -> Literal["string", "numeric"]:
        """'string' or 'numeric'."""
    @property
    def text(self) -> str:
        """The token's text."""
    @property
    def hash_value(self) -> int:
        """The library's 64-bit hash, unsigned."""
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

def parse(text: Text) -> Expr:
    """Parses expression text into an Expr; SyntaxError when it does not parse."""

@overload
def fingerprint(expr: Expr) -> bytes: ...
@overload
def fingerprint(value: Value) -> bytes: ...
@overload
def fingerprint(token: Token) -> bytes: ...
def used_ids(expr: Expr) -> frozenset[str]:
    """The root names of every variable reference in the tree."""
def is_dot_referencing(expr: Expr) -> bool:
    """Whether the tree holds a variable reference of two or more entries."""
def resolve_concrete_values(expr: Expr) -> Expr:
    """The tree with printed concrete values read back as values."""
def convert(value: Value, unit: Text, affine: bool = False) -> Value:
    """The value in another unit, scaled (and offset when affine)."""
def to_tokens(value: Value) -> list[Token]:
    """The value's token list."""
def from_tokens(tokens: Iterable[Token]) -> Optional[Value]:
    """The value a token list describes, or None."""

# The submodule data2core.units, written as a class because a one-file stub
# cannot hold a submodule.
@final
class units:
    @staticmethod
    def is_valid(text: Text) -> bool:
        """Whether the text is a valid unit of known names."""
    @staticmethod
    def commensurate(a: Text, b: Text) -> bool:
        """Whether the two units convert into each other."""
    @staticmethod
    def factor(a: Text, b: Text) -> float:
        """The factor from unit a to unit b, without offsets."""
