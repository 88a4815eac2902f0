"""Benchmark of the Python module against the same work done in C++ in the
same process (the module data2core_baseline, built beside data2core), and
against pint for unit conversion of a NumPy array.

    PYTHONPATH=build/plain/python /usr/bin/python3 python/bench/bench.py

Each figure is the fastest of --rounds runs; the pairs being compared run
interleaved, --repeats times, and the ratio of each repeat is printed so that
a figure that does not reproduce shows as such. Targets: parse within 1.5x of
C++ over the parser benchmark's corpus, value.array in constant time, convert
of 1e6 doubles within 1.3x of C++.
"""

import argparse
import statistics
import time

import numpy as np

import data2core
import data2core_baseline as baseline


def best_of(rounds, f):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best


def parse_pass(texts):
    parse = data2core.parse
    for text in texts:
        parse(text)


def report(name, ratios, target=None):
    spread = ", ".join(f"{r:.3f}" for r in ratios)
    line = f"{name}: median ratio {statistics.median(ratios):.3f} ({spread})"
    if target is not None:
        line += f"; target <= {target}"
    print(line)


def bench_parse(args):
    texts = baseline.corpus(4000)
    size = sum(len(t) for t in texts)
    print(f"parse: {len(texts)} texts, {size / len(texts):.1f} bytes on average")
    ratios = []
    for _ in range(args.repeats):
        py = best_of(args.rounds, lambda: parse_pass(texts))
        cpp = baseline.parse_seconds(texts, args.rounds)
        ratios.append(py / cpp)
        print(f"  Python {py / len(texts) * 1e9:7.0f} ns/text   C++ {cpp / len(texts) * 1e9:7.0f} "
              f"ns/text")
    report("parse, Python / C++", ratios, 1.5)


def bench_array(args):
    calls = 1000
    times = {}
    for n in (10 ** 3, 10 ** 4, 10 ** 5, 10 ** 6):
        v = data2core.Value(np.arange(float(n)))

        def reads():
            for _ in range(calls):
                v.array

        times[n] = best_of(args.rounds, reads) / calls
        print(f"  value.array of {n:>7} elements: {times[n] * 1e9:6.0f} ns")
    report("value.array, 1e6 / 1e3 elements", [times[10 ** 6] / times[10 ** 3]])


def bench_convert(args):
    import pint

    n = 10 ** 6
    x = np.random.default_rng(7).uniform(-50, 150, n)
    cases = [("degC", "degF", True), ("km/h", "m/s", False)]
    ureg = pint.UnitRegistry()
    for source, target, affine in cases:
        v = data2core.Value(x, source)
        q = ureg.Quantity(x, source)
        # Same elements out of all three.
        ours = data2core.convert(v, target, affine=affine).array.ravel()
        theirs = q.to(target).magnitude
        assert np.allclose(ours, theirs), (source, target)
        to_cpp, to_pint = [], []
        for _ in range(args.repeats):
            py = best_of(args.rounds, lambda: data2core.convert(v, target, affine=affine))
            cpp = baseline.convert_seconds(v, target, affine, args.rounds)
            other = best_of(args.rounds, lambda: q.to(target))
            to_cpp.append(py / cpp)
            to_pint.append(other / py)
            print(f"  {source} -> {target}: Python {py * 1e6:7.0f} us   C++ {cpp * 1e6:7.0f} us   "
                  f"pint {other * 1e6:7.0f} us")
        report(f"convert {source} -> {target} of 1e6 doubles, Python / C++", to_cpp, 1.3)
        report(f"convert {source} -> {target} of 1e6 doubles, pint / Python", to_pint)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=30, help="runs per figure")
    parser.add_argument("--repeats", type=int, default=3, help="interleaved repeats per ratio")
    args = parser.parse_args()
    bench_parse(args)
    bench_array(args)
    bench_convert(args)


if __name__ == "__main__":
    main()
