"""Batches spread over Dask's distributed scheduler: a local cluster of two
worker processes solves random positions with the 7-8 tables of
TESSARION_TABLE_CACHE, and every length equals tessarion-cli's, in one
Batch and streamed into a folder, also when a run stopped halfway is
resumed."""

import json
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import tessarion

distributed = pytest.importorskip(
    "distributed", reason="Dask's distributed scheduler is not installed "
                          "(Debian: python3-distributed)")
import tessarion.dask  # noqa: E402  (after the skip: it needs no Dask, the test does)

CACHE = os.environ.get("TESSARION_TABLE_CACHE")
CLI = os.environ.get("TESSARION_CLI")
if not CACHE or not CLI:
    pytest.skip("TESSARION_TABLE_CACHE or TESSARION_CLI is not set", allow_module_level=True)

POSITIONS = tessarion.random_positions(2000, 29)


@pytest.fixture(scope="module")
def lengths():
    """The tool's lengths of POSITIONS."""
    lines = "\n".join(" ".join(map(str, p)) for p in POSITIONS) + "\n"
    tool = subprocess.run([CLI, "solve", "--json", "--heuristic", "pdb78", "--tables", CACHE,
                           "--jobs", "2", "-"], input=lines, capture_output=True, text=True,
                          check=True)
    return [json.loads(line)["length"] for line in tool.stdout.splitlines()]


@pytest.fixture(scope="module")
def cluster():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as local:
        yield local


def tables_held():
    """What a worker process holds: its id and the Tables it made."""
    return os.getpid(), len(tessarion.dask._loaded)


def test_two_local_workers_give_the_lengths_of_the_tool(cluster, lengths):
    with distributed.Client(cluster) as client:
        # The 7-8 tables mapped, so that the two workers share one copy.
        batch = tessarion.dask.solve_many(client, POSITIONS, "pdb78", tables=CACHE,
                                          layout="shared", chunk=250)
        again = tessarion.dask.solve_many(client, POSITIONS[:300], "pdb78", tables=CACHE,
                                          layout="shared", chunk=100, moves=True)
        held = client.run(tables_held)

    assert len(batch) == 2000 and set(batch.outcomes.tolist()) == {0}
    assert batch.lengths.tolist() == lengths
    assert (batch.nanoseconds >= batch.milliseconds * 1_000_000).all()
    assert again.lengths.tolist() == lengths[:300]
    assert (again.moves[:, :1] > 0).all()
    # Each worker process opened the table folder once, for every chunk of
    # both batches.
    assert len(held) == 2 and len({pid for pid, _ in held.values()}) == 2
    assert all(count == 1 for _, count in held.values())


# A client that solves into a folder and is killed once three chunks are
# written, as a client stopped halfway (Ctrl-C, a closed notebook) would be.
STOPPED_CLIENT = textwrap.dedent("""
    import os, signal, sys
    import distributed, numpy, tessarion.dask
    written = []
    def on_chunk(index, start, batch):
        written.append(index)
        if len(written) == 3:
            os.kill(os.getpid(), signal.SIGKILL)
    with distributed.Client(sys.argv[1]) as client:
        tessarion.dask.solve_to_folder(client, sys.argv[2], sys.argv[3], "pdb78",
                                       tables=sys.argv[4], chunk=200, progress=False,
                                       on_chunk=on_chunk, in_flight=2)
""")


def test_a_run_streamed_to_a_folder_resumes_after_the_client_stopped(cluster, lengths,
                                                                     tmp_path):
    source = tmp_path / "positions.txt"
    source.write_text("# 2000 random positions\n" +
                      "\n".join(" ".join(map(str, p)) for p in POSITIONS) + "\n")
    results = tmp_path / "results"
    stopped = subprocess.run([sys.executable, "-c", STOPPED_CLIENT, cluster.scheduler_address,
                              str(source), str(results), CACHE], capture_output=True, text=True)
    assert stopped.returncode == -9, stopped.stderr
    before = sorted(p.name for p in results.glob("chunk-*.npz"))
    assert 3 <= len(before) < 10

    solved = []
    told = []
    with distributed.Client(cluster) as client:
        count = tessarion.dask.solve_to_folder(
            client, source, results, "pdb78", tables=CACHE, chunk=200,
            progress=lambda done, total: told.append((done, total)),
            on_chunk=lambda index, start, batch: solved.append((index, start, len(batch))))
    assert count == len(solved) == 10 - len(before)
    assert not {f"chunk-{index:07d}.npz" for index, _, _ in solved} & set(before)
    assert told[0] == (200 * len(before), 2000) and told[-1] == (2000, 2000)
    batch = tessarion.dask.load_results(results)
    assert batch.lengths.tolist() == lengths
    assert not list(results.glob(".*tmp*")), "no temporary file left"

    # The same folder for other positions is refused, before anything runs.
    with distributed.Client(cluster) as client, \
            pytest.raises(ValueError, match="holds the results of another run"):
        tessarion.dask.solve_to_folder(client, POSITIONS[:100], results, "pdb78", chunk=200)


def test_workers_of_another_version_are_refused(cluster, monkeypatch):
    monkeypatch.setattr(tessarion._tessarion, "__version__", "0.0.1")
    with distributed.Client(cluster) as client:
        with pytest.raises(RuntimeError, match=r"must run tessarion 0\.0\.1, as this client "
                                               r"does: .* runs " + tessarion.__version__):
            tessarion.dask.solve_many(client, POSITIONS[:10])


def test_bad_positions_are_refused_before_anything_is_sent():
    class NoClient:
        def map(self, *args, **kwargs):
            raise AssertionError("nothing should be sent")

    with pytest.raises(ValueError, match="row 1: number 17 is outside 0 to 15"):
        tessarion.dask.solve_many(NoClient(), [list(range(16)), [17] + list(range(1, 16))])
