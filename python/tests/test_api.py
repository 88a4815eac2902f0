"""The module's surface: every public name documented, and the type stubs
naming exactly what the module holds."""

import ast
import inspect
import pathlib

import data2core

STUB = pathlib.Path(__file__).resolve().parent.parent / "data2core.pyi"


def public(names):
    return {n for n in names if not n.startswith("_")}


def stub_tree():
    tree = ast.parse(STUB.read_text())
    top, classes = set(), {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            top.add(node.name)
        if isinstance(node, ast.ClassDef):
            classes[node.name] = public(
                n.name for n in node.body if isinstance(n, ast.FunctionDef))
        if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            top.add(node.target.id)
    return top, classes


def module_classes():
    return {name: obj for name, obj in vars(data2core).items()
            if not name.startswith("_") and (inspect.isclass(obj) or inspect.ismodule(obj))}


def test_everything_public_has_a_docstring():
    for name in public(vars(data2core)):
        obj = getattr(data2core, name)
        if isinstance(obj, str):
            continue
        assert (obj.__doc__ or "").strip(), name
    for name, cls in module_classes().items():
        for member in public(vars(cls)):
            if member in ("component", "key", "arguments", "offset", "line", "column"):
                continue  # attributes of exceptions, set per instance
            assert (getattr(cls, member).__doc__ or "").strip(), f"{name}.{member}"


def test_stub_names_what_the_module_holds():
    top, classes = stub_tree()
    type_aliases = {"Text", "ElementKind", "ExprKind", "Subscript", "Key"}
    module_names = public(vars(data2core)) | {"__version__"}
    stub_names = top - type_aliases | {"__version__"}
    assert stub_names == module_names
    for name, cls in module_classes().items():
        if issubclass(type(cls), type) and issubclass(cls, BaseException):
            continue
        members = public(vars(cls))
        assert classes[name] == members, name
