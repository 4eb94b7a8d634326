"""A batch spread over a Dask cluster (Debian: python3-distributed).

solve_many(client, positions, ...) cuts the positions into chunks, solves
each chunk with tessarion.solve_many() on a worker, and puts the results
together in the order of the positions: the same Batch as
tessarion.solve_many() gives on one machine, position for position.

    from dask.distributed import Client
    import tessarion, tessarion.dask

    client = Client("scheduler.example.org:8786")   # or Client(LocalCluster())
    positions = tessarion.random_positions(10**8, seed=7)
    batch = tessarion.dask.solve_many(client, positions, "pdb78",
                                      tables="/shared/tessarion-tables")

What each worker needs: Python 3 with numpy and this package (the same
version as the client's), and the table folder of the heuristic at the same
path: a shared disk, or a folder built once per machine with
`tessarion-cli tables build pdb78 --tables DIR` (or tessarion.Tables(DIR)
.build("pdb78")). Each worker process loads the tables once, at its first
chunk, and keeps them for every later chunk of every batch; its threads
share them.
"""

from __future__ import annotations

import os
import threading
from typing import TYPE_CHECKING, Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _tessarion

if TYPE_CHECKING:
    from ._tessarion import Goal, Heuristic, Layout

_loaded: dict[tuple[Optional[str], str], _tessarion.Tables] = {}
_loaded_lock = threading.Lock()


def worker_tables(folder: Optional[str], layout: Layout = "private") -> _tessarion.Tables:
    """The Tables of a folder in this process, made on first use and kept:
    one per worker process, whatever the number of chunks and batches."""
    key: tuple[Optional[str], str] = (folder, layout)
    with _loaded_lock:
        tables = _loaded.get(key)
        if tables is None:
            tables = _loaded[key] = _tessarion.Tables(folder, layout=layout)
    return tables


def solve_chunk(positions: npt.NDArray[np.integer[Any]], heuristic: Heuristic, goal: Goal,
                folder: Optional[str], layout: Layout, jobs: int, moves: bool,
                all_solutions: bool) -> _tessarion.Batch:
    """One chunk on a worker: tessarion.solve_many() with the worker's
    Tables of the folder."""
    tables = None
    if _tessarion.HEURISTIC_TABLES.get(heuristic):
        tables = worker_tables(folder, layout)
    return _tessarion.solve_many(positions, heuristic, goal, tables=tables, jobs=jobs,
                                 moves=moves, all_solutions=all_solutions)


def concatenate(batches: Sequence[_tessarion.Batch]) -> _tessarion.Batch:
    """The batches one after the other, as one Batch."""
    def joined(name: str, dtype: Any) -> npt.NDArray[Any]:
        return np.concatenate([getattr(b, name) for b in batches] or [np.zeros(0, dtype)])

    moves = None
    parts = [b.moves for b in batches if b.moves is not None]
    if batches and len(parts) == len(batches):
        width = max(part.shape[1] for part in parts)
        moves = np.zeros((sum(len(part) for part in parts), width), np.uint8)
        row = 0
        for part in parts:
            moves[row:row + len(part), :part.shape[1]] = part
            row += len(part)
    solutions = None
    lists = [b.solutions for b in batches if b.solutions is not None]
    if batches and len(lists) == len(batches):
        solutions = [s for each in lists for s in each]
    return _tessarion.Batch(joined("lengths", np.int32), joined("nodes", np.uint64),
                            joined("milliseconds", np.int64), joined("outcomes", np.uint8),
                            joined("solution_counts", np.uint32), moves, solutions)


def solve_many(client: Any, positions: Any, heuristic: Heuristic = "wd",
               goal: Goal = "lower-right", tables: Union[str, "os.PathLike[str]", None] = None,
               layout: Layout = "private",
               chunk: int = 2000, jobs: int = 1, moves: bool = False,
               all_solutions: bool = False) -> _tessarion.Batch:
    """Solves the positions on the workers of a dask.distributed Client;
    returns one Batch in the order of the positions.

    positions: as for tessarion.solve_many(); checked here, before anything
        is sent.
    heuristic, goal, moves, all_solutions: as for tessarion.solve_many().
    tables: the table folder as the workers see it (a path on a shared disk,
        or the same path on every machine); None: each worker's folder rule
        (TESSARION_TABLES, ...).
    layout: that of tessarion.Tables: "private" (the default), or "shared"
        where several worker processes run on one machine, so that they
        share one copy of the tables (read its caveat).
    chunk: positions per task; a few thousand keep the scheduler's share of
        the time small.
    jobs: threads of each task (tessarion.solve_many's jobs): 1 where Dask
        runs one task per core (a worker thread per core), 0 for every core
        of the worker where it runs one task at a time.

    An error of a chunk (TablesChanged, ...) is raised here; Ctrl-C cancels
    the chunks not yet done.
    """
    # The checks of tessarion.solve_many() (shape, dtype, every value), here
    # rather than on a worker: the Manhattan read-out is the cheapest call
    # that makes them.
    checked = np.asarray(positions)
    _tessarion.readout_many(checked, "manhattan", goal=goal, jobs=1)
    if checked.ndim == 3:
        checked = checked.reshape(len(checked), 16)
    if chunk < 1:
        raise ValueError(f"chunk must be 1 or more, not {chunk}")
    folder = None if tables is None else os.fspath(tables)
    parts = [checked[i:i + chunk] for i in range(0, len(checked), chunk)]
    futures = client.map(solve_chunk, parts, heuristic=heuristic, goal=goal, folder=folder,
                         layout=layout, jobs=jobs, moves=moves, all_solutions=all_solutions,
                         pure=False)
    try:
        batches = client.gather(futures)
    except BaseException:
        client.cancel(futures)
        raise
    return concatenate(batches)
