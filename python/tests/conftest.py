"""The fixture of what the C++ library says about a shared table of inputs:
the output of the program d2py_expr_table, found through D2PY_EXPR_TABLE or
beside the module in the build tree."""

import json
import os
import pathlib
import subprocess

import pytest

import data2core


@pytest.fixture(scope="session")
def table():
    program = os.environ.get("D2PY_EXPR_TABLE")
    if program is None:
        program = pathlib.Path(data2core.__file__).with_name("d2py_expr_table")
    # A sanitizer runtime preloaded into the interpreter is not for the program.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    out = subprocess.run([str(program)], check=True, capture_output=True, text=True,
                         errors="surrogateescape", env=env)
    return json.loads(out.stdout)

