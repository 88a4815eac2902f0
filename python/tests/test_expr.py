"""Expressions from Python: the texts, hashes and fingerprints the C++ library
gives for the same inputs, syntax errors, the tree view and the queries."""

import doctest

import pytest

import data2core
from data2core import parse


def test_accepted_texts_agree_with_the_library(table):
    for case in table["accepted"]:
        e = parse(case["text"])
        assert str(e) == case["canonical"], case["text"]
        assert e.hash_value == case["hash"], case["text"]
        assert data2core.fingerprint(e).hex() == case["fingerprint"], case["text"]
        # The canonical text reads back as the same tree.
        again = parse(str(e))
        assert again == e and hash(again) == hash(e), case["text"]


def test_python_hash_is_the_library_hash_read_as_signed(table):
    for case in table["accepted"]:
        h = case["hash"]
        signed = h - (1 << 64) if h >= 1 << 63 else h
        assert hash(parse(case["text"])) == (-2 if signed == -1 else signed)


def test_rejected_texts_raise_syntax_error_with_the_library_message(table):
    for case in table["rejected"]:
        with pytest.raises(data2core.SyntaxError) as info:
            parse(case["text"])
        e = info.value
        assert isinstance(e, ValueError) and isinstance(e, data2core.Error)
        assert str(e) == case["message"]
        assert (e.component, e.key) == ("tarvon:common:data2:core:expr", "SyntaxError")
        assert len(e.arguments) == 1  # the text as read


def test_syntax_error_names_the_text_as_read():
    with pytest.raises(data2core.SyntaxError) as info:
        parse("2.^ ")
    assert info.value.arguments == ("2 .^ ",)


def test_syntax_error_places_the_problem_in_the_text_as_given():
    cases = [
        ("a(1,2", 5, 1, 6),
        ("[1 2]", 3, 1, 4),
        ("f(a,\n  b c)", 9, 2, 5),
        ("2.^x +", 6, 1, 7),  # not the spaced text, which is a byte longer
        ("'\u00e9' x", 5, 1, 6),  # bytes of UTF-8: the accent takes two
        (b"1 \xff", 2, 1, 3),
        ("(" * 1001 + "1", 1000, 1, 1001),  # the first bracket past the limit
    ]
    for text, offset, line, column in cases:
        with pytest.raises(data2core.SyntaxError) as info:
            parse(text)
        e = info.value
        assert (e.offset, e.line, e.column) == (offset, line, column), text
        assert e.key == "SyntaxError" and len(e.arguments) == 1
    # A large text is diagnosed with the GIL released, to the same place.
    with pytest.raises(data2core.SyntaxError) as info:
        parse("1" + " + 1" * 1000 + " 2")
    assert info.value.offset == 4002
    # Raised by hand, the class gives no place.
    assert data2core.SyntaxError("x").offset is None


def test_unit_text_errors_of_the_unit_library():
    with pytest.raises(data2core.UnitError) as info:
        parse("{1, ' m/'}")
    assert info.value.key == "UnitSyntaxError"
    assert info.value.arguments[0] == "m/"


def test_bytes_and_texts_that_are_not_utf8_round_trip():
    # A string literal may hold any byte; str() gives it back as the
    # surrogateescape character that parse() reads as the same byte.
    e = parse(b"'caf\xe9'")
    assert e.text == "caf\udce9"
    assert str(e) == "'caf\udce9'"
    assert parse(str(e)) == e
    assert data2core.fingerprint(e) == bytes(8 * [0])[:-1] + b"\x01caf\xe9"
    assert parse("'café'").text == "café"
    with pytest.raises(TypeError):
        parse(12)


def test_tree_view():
    e = parse("{-a.b(1, :, end)' + [2, 'x'; f()], 'm/s'}")
    assert (e.kind, e.id, e.unit) == ("unit_binding", 6, "m/s")
    (s,) = e.children
    assert (s.kind, s.op) == ("operator", "add")
    neg, m = s.children
    assert (neg.op, neg.children[0].op) == ("uminus", "trans")
    ref = neg.children[0].children[0]
    assert ref.kind == "variable"
    assert [entry.name for entry in ref.entries] == ["a", "b"]
    assert ref.entries[0].arguments is None
    one, colon, end = ref.entries[1].arguments
    assert (one.kind, one.text) == ("number", "1")
    assert isinstance(colon, data2core.Colon) and str(colon) == ":"
    assert end.kind == "end"
    # Children of a reference: its expression arguments, colons left out.
    assert ref.children == (one, end)
    assert m.kind == "matrix"
    assert [[str(x) for x in row] for row in m.rows] == [["2", "'x'"], ["f()"]]
    assert [x.kind for x in m.children] == ["number", "string", "variable"]
    assert m.children[2].entries[0].arguments == ()
    # Alternatives answer None for the fields of others.
    assert (m.op, m.text, m.unit, m.entries, m.value) == (None, None, None, None, None)
    assert e.rows is None and one.children == ()


def test_walking_a_tree_visits_every_node():
    def walk(x):
        yield x
        for c in x.children:
            yield from walk(c)

    kinds = [x.kind for x in walk(parse("f(1:2:n, 'a') * -x.y"))]
    assert kinds == ["operator", "variable", "operator", "number", "number", "variable",
                     "string", "operator", "variable"]


def test_operator_names():
    cases = {"a^b": "power", "a.^b": "dotpower", "a'": "trans", "a.'": "dottrans", "~a": "not",
             "a \\ b": "rdiv", "1:2:3": "colon3", "1:2": "colon2", "a ~= b": "ne",
             "a || b": "oror"}
    for text, name in cases.items():
        assert parse(text).op == name, text


def test_equality_and_hash():
    assert parse("a+1") == parse("a + 1")
    assert parse("x") != parse("x()")
    assert hash(parse("x")) != hash(parse("x()"))
    # Fingerprints do not tell an absent list from an empty one.
    assert data2core.fingerprint(parse("x")) == data2core.fingerprint(parse("x()"))
    assert parse("1") != parse("1.0")
    assert parse("a") != "a"
    assert len({parse("a + b"), parse("a+b"), parse("b + a")}) == 2
    with pytest.raises(TypeError):
        data2core.Expr()


def test_queries():
    cases = [
        ("a.b(c + d.e, :)", {"a", "c", "d"}, True),
        ("x", {"x"}, False),
        ("x.y.z", {"x"}, True),
        ("f(g(h))", {"f", "g", "h"}, False),
        ("f(:)", {"f"}, False),
        ("{p * q, 'm'}", {"p", "q"}, False),
        ("[a, b; c]", {"a", "b", "c"}, False),
        ("x(y.z)", {"x", "y"}, True),
        ("a .* b", {"a", "b"}, False),
        ("a.'", {"a"}, False),
        ("1 + 'str' + end", set(), False),
    ]
    for text, ids, dotted in cases:
        e = parse(text)
        assert data2core.used_ids(e) == frozenset(ids), text
        assert data2core.is_dot_referencing(e) is dotted, text


def test_concrete_value_text_round_trip():
    v = data2core.Value([[1.5, 2.0, 3.0]], "m/s")
    e = data2core.Expr.from_value(v)
    assert e.kind == "concrete_value" and e.value == v
    text = str(e)
    assert text == "quorlex.ConcreteValue('double', 2, 1, 3, 1.5, 2, 3, 'm/s')"
    read = parse("2 * " + text)
    assert read.children[1].kind == "variable"
    resolved = data2core.resolve_concrete_values(read)
    assert resolved.children[1] == e
    assert resolved.children[1].value == v
    # A negative element prints as a unary minus, which stays a reference.
    neg = data2core.Expr.from_value(data2core.Value([-1.0]))
    assert data2core.resolve_concrete_values(parse(str(neg))).kind == "variable"
    # A malformed number where a count belongs is the reader's error.
    with pytest.raises(ValueError):
        data2core.resolve_concrete_values(parse("quorlex.ConcreteValue('double', 1.5, 1)"))


def test_deep_and_wide_texts():
    # Brackets nest at most 1000 deep; chains of operators are not bounded.
    ok = "(" * 1000 + "1" + ")" * 1000
    assert parse(ok).kind == "number"
    with pytest.raises(data2core.SyntaxError):
        parse("(" + ok + ")")
    assert parse("1" + "+1" * 5000).op == "add"
    row = "[" + ", ".join(["1"] * 100000) + "]"
    assert len(parse(row).rows[0]) == 100000


def test_module_documentation_examples():
    failures, tried = doctest.testmod(data2core, verbose=False)
    assert tried > 0 and failures == 0
