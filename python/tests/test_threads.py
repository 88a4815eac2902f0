"""Threads: parsing, converting and indexing at once on eight threads gives
what one thread gives, for short texts that keep the GIL and long ones that
release it, and for values shared between the threads."""

import threading

import numpy as np

import data2core
from data2core import Value

THREADS = 8


def run_together(work):
    """work(i) on THREADS threads started together; their results in order."""
    start = threading.Barrier(THREADS)
    results = [None] * THREADS
    errors = []

    def body(i):
        try:
            start.wait()
            results[i] = work(i)
        except Exception as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    return results


def summary(text):
    try:
        e = data2core.parse(text)
    except data2core.SyntaxError as error:
        return ("error", str(error))
    return (str(e), e.hash_value, data2core.fingerprint(e), sorted(data2core.used_ids(e)))


def test_parsing_on_eight_threads_gives_what_one_gives(table):
    texts = [c["text"] for c in table["accepted"]] + [c["text"] for c in table["rejected"]]
    # Long texts, parsed with the GIL released.
    texts += ["f(" + " + ".join(f"x{i}.y({i}, :)" for i in range(k)) + ")" for k in (20, 60)]
    texts += ["[" + "; ".join(", ".join(str(j) for j in range(20)) for _ in range(30)) + "]"]
    texts *= 5
    expected = [summary(t) for t in texts]
    results = run_together(lambda i: [summary(t) for t in texts[i:] + texts[:i]])
    for i, got in enumerate(results):
        assert got == expected[i:] + expected[:i]


def test_converting_and_indexing_shared_values_on_eight_threads():
    shared = Value(np.linspace(0.0, 100.0, 200000).reshape(400, 500), "degC")
    keys = [(slice(None), [3, 1]), np.arange(1, 200001, 7), (400, slice(None))]
    expected = ([data2core.convert(shared, "degF", affine=True).array] +
                [shared[k].array for k in keys])

    def work(i):
        out = [data2core.convert(shared, "degF", affine=True).array]
        out += [shared[k].array for k in keys]
        mine = Value(shared.array)  # a thread's own value to assign into
        mine[np.arange(1, 200001, 2)] = float(i)
        out.append(mine.array)
        return out

    for i, got in enumerate(run_together(work)):
        for a, b in zip(got, expected):
            np.testing.assert_array_equal(a, b)
        assert set(np.unique(got[-1].flatten(order="F")[::2])) == {float(i)}
