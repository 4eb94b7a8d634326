"""Speed of the Python module: the overhead of a call, solve_many on one and
two jobs, solve_many against tessarion-cli's batch, and Dask.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py \\
        --tables DIR --cli build/bin/tessarion-cli [--count 100000] [--rounds 3] [--dask]

Every figure is a whole run's wall time; the batches are paired (the same
positions, run one after the other in each round, the order alternating),
and each round's ratio is printed beside the median. The positions are
`tessarion-cli random --count N --seed 1`, solved with the 7-8 tables.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import tessarion

EASY = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15"


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def per_call(calls):
    print("Overhead of a call (the work itself is well under a microsecond):")
    for name, call in calls:
        call()
        n = 50_000
        wall, cpu = time.perf_counter(), cpu_seconds()
        for _ in range(n):
            call()
        wall, cpu = time.perf_counter() - wall, cpu_seconds() - cpu
        print(f"  {name:46s} {1e6 * wall / n:7.2f} us wall, {1e6 * cpu / n:7.2f} us processor")


def processor_seconds():
    """Of this process and of the children it has waited for."""
    total = 0.0
    for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN):
        usage = resource.getrusage(who)
        total += usage.ru_utime + usage.ru_stime
    return total


def timed(run):
    start = time.perf_counter()
    result = run()
    return time.perf_counter() - start, result


def paired(name_a, run_a, name_b, run_b, rounds):
    """Runs a and b in each round (alternating which goes first); prints the
    wall and processor times and the ratio b / a of each round. On a machine
    that others load, the processor time tells the work apart from the wait
    for a core."""
    times = {name_a: [], name_b: []}
    cpu = {name_a: [], name_b: []}
    for r in range(rounds):
        order = [(name_a, run_a), (name_b, run_b)]
        if r % 2:
            order.reverse()
        for name, run in order:
            before = processor_seconds()
            times[name].append(timed(run)[0])
            cpu[name].append(processor_seconds() - before)
    for name in (name_a, name_b):
        print(f"  {name:34s} " + " ".join(f"{t:7.2f}" for t in times[name]) +
              f"  s (median {statistics.median(times[name]):.2f});  processor " +
              " ".join(f"{t:.2f}" for t in cpu[name]) + " s")
    ratios = [b / a for a, b in zip(times[name_a], times[name_b])]
    print(f"  {name_b} / {name_a}, wall: " + " ".join(f"{q:.3f}" for q in ratios) +
          f" (median {statistics.median(ratios):.3f})")


PYTHON_BATCH = """
import sys, numpy as np, tessarion
tables = tessarion.Tables(sys.argv[1], layout=sys.argv[4])
positions = np.loadtxt(sys.argv[2], dtype=np.uint8, ndmin=2)
batch = tessarion.solve_many(positions, "pdb78", tables=tables, jobs=int(sys.argv[3]))
print(int(batch.nodes.sum()))
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tables", required=True, help="a folder with the 7-8 tables")
    parser.add_argument("--cli", help="tessarion-cli, for the comparison with the tool")
    parser.add_argument("--count", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dask", action="store_true", help="also a local Dask cluster")
    args = parser.parse_args()

    # The batches read the tables as the tool's do (auto); the default of
    # the module is a private copy, whose calls check no file.
    tables = tessarion.Tables(args.tables, layout="auto")
    tables.load("pdb78")
    private = tessarion.Tables(args.tables)
    private.load("pdb78")
    per_call([
        ("readout(position, 'wd')", lambda: tessarion.readout(EASY, "wd")),
        ("solve(1-move position, threads=1)", lambda: tessarion.solve(EASY, threads=1)),
        ("solve(1-move position)", lambda: tessarion.solve(EASY)),
    ] + [
        (f"{call}(position, 'pdb78', {name} tables)", lambda call=call, t=t: getattr(
            tessarion, call)(EASY, "pdb78", tables=t))
        for call in ("readout", "solve") for name, t in (("private", private),
                                                         (tables.layout, tables))
    ])
    del private
    positions = tessarion.random_positions(args.count, 1)
    readouts = timed(lambda: tessarion.readout_many(positions, "pdb78", tables=tables))[0]
    print(f"  readout_many of {args.count} positions, pdb78: "
          f"{1e9 * readouts / max(args.count, 1):.0f} ns a position")

    print(f"\nsolve_many of {args.count} random positions, pdb78, one and two jobs, in "
          f"process (tables loaded):")
    paired("jobs=1", lambda: tessarion.solve_many(positions, "pdb78", tables=tables, jobs=1),
           "jobs=2", lambda: tessarion.solve_many(positions, "pdb78", tables=tables, jobs=2),
           args.rounds)

    if args.cli:
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "positions.txt")
            np.savetxt(path, positions, fmt="%d")
            cli = [args.cli, "solve", "--heuristic", "pdb78", "--tables", args.tables,
                   "--jobs", "2", path]
            python = [sys.executable, "-c", PYTHON_BATCH, args.tables, path, "2", "auto"]
            print(f"\nWhole runs, {args.count} positions, two jobs: tessarion-cli solve "
                  f"--jobs 2 against a Python process that loads the tables and calls "
                  f"solve_many (layout auto, as the tool's):")
            paired("tessarion-cli solve --jobs 2",
                   lambda: subprocess.run(cli, stdout=subprocess.DEVNULL, check=True),
                   "python solve_many(jobs=2)",
                   lambda: subprocess.run(python, stdout=subprocess.DEVNULL, check=True),
                   args.rounds)

    if args.dask:
        import distributed

        from tessarion import dask as tessarion_dask
        start = time.perf_counter()
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            started = time.perf_counter() - start
            first = timed(lambda: tessarion_dask.solve_many(
                client, positions, "pdb78", tables=args.tables, layout="shared"))[0]
            print(f"\nDask, a local cluster of two worker processes (started in {started:.2f} s;"
                  f" the first batch, which loads the tables in each worker, {first:.2f} s):")
            paired("solve_many(jobs=2)",
                   lambda: tessarion.solve_many(positions, "pdb78", tables=tables, jobs=2),
                   "tessarion.dask.solve_many",
                   lambda: tessarion_dask.solve_many(client, positions, "pdb78",
                                                     tables=args.tables, layout="shared"),
                   args.rounds)


if __name__ == "__main__":
    main()
