"""A batch spread over Dask's distributed scheduler: a local cluster of two
worker processes solves 2,000 random positions with the 7-8 tables of
TESSARION_TABLE_CACHE, and every length equals tessarion-cli's."""

import json
import os
import subprocess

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


def tables_held():
    """What a worker process holds: its id and the Tables it made."""
    return os.getpid(), len(tessarion.dask._loaded)


def test_two_local_workers_give_the_lengths_of_the_tool():
    positions = tessarion.random_positions(2000, 29)
    lines = "\n".join(" ".join(map(str, p)) for p in positions) + "\n"
    tool = subprocess.run([CLI, "solve", "--json", "--heuristic", "pdb78", "--tables", CACHE,
                           "--jobs", "2", "-"], input=lines, capture_output=True, text=True,
                          check=True)
    lengths = [json.loads(line)["length"] for line in tool.stdout.splitlines()]

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        # The 7-8 tables mapped, so that the two workers share one copy.
        batch = tessarion.dask.solve_many(client, positions, "pdb78", tables=CACHE,
                                          layout="shared", chunk=250)
        again = tessarion.dask.solve_many(client, positions[:300], "pdb78", tables=CACHE,
                                          layout="shared", chunk=100, moves=True)
        held = client.run(tables_held)

    assert len(batch) == 2000 and set(batch.outcomes.tolist()) == {0}
    assert batch.lengths.tolist() == lengths
    assert again.lengths.tolist() == lengths[:300]
    assert (again.moves[:, :1] > 0).all()
    # Each worker process opened the table folder once, for every chunk of
    # both batches.
    assert len(held) == 2 and len({pid for pid, _ in held.values()}) == 2
    assert all(count == 1 for _, count in held.values())


def test_bad_positions_are_refused_before_anything_is_sent():
    class NoClient:
        def map(self, *args, **kwargs):
            raise AssertionError("nothing should be sent")

    with pytest.raises(ValueError, match="row 1: number 17 is outside 0 to 15"):
        tessarion.dask.solve_many(NoClient(), [list(range(16)), [17] + list(range(1, 16))])
