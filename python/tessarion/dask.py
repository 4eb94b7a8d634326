"""Batches spread over a Dask cluster (Debian: python3-distributed).

solve_to_folder(client, positions, folder, ...) is for batches of any size:
it takes the positions a chunk at a time (from an array, a .npy file or a
text file of positions), keeps only a few chunks in flight, writes the
results of each chunk to the folder as it finishes, and on a later call
skips the chunks already written, so that a run stopped halfway resumes
where it stopped. load_results(folder) gives them back as one Batch.

solve_many(client, positions, ...) gives one Batch at once, for batches
that fit in the client's memory: the same Batch as tessarion.solve_many()
on one machine, position for position.

    from dask.distributed import Client
    import tessarion, tessarion.dask

    client = Client("scheduler.example.org:8786")   # or Client(LocalCluster())
    tessarion.dask.solve_to_folder(client, "positions.npy", "results",
                                   "pdb78", tables="/shared/tessarion-tables")
    batch = tessarion.dask.load_results("results")

What each worker needs: Python 3 with numpy and this package, of the
client's version (checked before anything is sent), and the table folder of
the heuristic at the same path: a shared disk, or a folder built once per
machine with `tessarion-cli tables build pdb78 --tables DIR` (or
tessarion.Tables(DIR).build("pdb78")). Each worker process loads the tables
once, at its first chunk, and keeps them for every later chunk of every
batch; its threads share them.
"""

from __future__ import annotations

import json
import os
import pathlib
import re
import sys
import threading
import time
from typing import (TYPE_CHECKING, Any, Callable, Iterator, Optional, Sequence, TextIO, Union)

import numpy as np
import numpy.typing as npt

from . import _results, _tessarion

if TYPE_CHECKING:
    from ._tessarion import Goal, Heuristic, Layout

PathLike = Union[str, "os.PathLike[str]"]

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


def worker_version() -> str:
    """The version of tessarion that this process runs (on a worker)."""
    return _tessarion.__version__


def solve_chunk(positions: npt.NDArray[np.integer[Any]], heuristic: Heuristic, goal: Goal,
                folder: Optional[str], layout: Layout, jobs: int, moves: bool,
                all_solutions: bool) -> _results.Batch:
    """One chunk on a worker: tessarion.solve_many() with the worker's
    Tables of the folder."""
    tables = None
    if _tessarion.HEURISTIC_TABLES.get(heuristic):
        tables = worker_tables(folder, layout)
    return _results.solve_many(positions, heuristic, goal, tables=tables, jobs=jobs,
                               moves=moves, all_solutions=all_solutions)


def concatenate(batches: Sequence[_results.Batch]) -> _results.Batch:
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
    expanded = None
    if all(b.expanded is not None for b in batches):
        expanded = joined("expanded", np.uint64)
    return _results.Batch(joined("lengths", np.int32), joined("nodes", np.uint64), None,
                          joined("outcomes", np.uint8), joined("solution_counts", np.uint32),
                          moves, solutions, nanoseconds=joined("nanoseconds", np.int64),
                          expanded=expanded)


def check_versions(client: Any) -> None:
    """Raises RuntimeError when a worker runs another version of tessarion
    than this process (or none), naming the workers and their versions."""
    mine = _tessarion.__version__
    try:
        theirs = client.run(worker_version)
    except ImportError as error:
        raise RuntimeError(f"a Dask worker cannot import tessarion: {error}") from None
    other = {worker: version for worker, version in theirs.items() if version != mine}
    if other:
        listed = ", ".join(f"{worker} runs {version}" for worker, version in sorted(other.items()))
        raise RuntimeError(f"the Dask workers must run tessarion {mine}, as this client does: "
                           f"{listed}")


# ---- where the positions come from

_SEPARATORS = re.compile(r"[\s,]+")


class _Source:
    """The positions of an array, a .npy file (memory-mapped) or a text file
    (a position a line, 16 numbers; blank lines and # comments skipped),
    handed out a chunk at a time."""

    def __init__(self, positions: Any, chunk: int) -> None:
        self.chunk = chunk
        self.text: Optional[pathlib.Path] = None
        self.array: Optional[npt.NDArray[Any]] = None
        if isinstance(positions, (str, os.PathLike)):
            path = pathlib.Path(positions)
            if path.suffix == ".npy":
                self.array = np.load(path, mmap_mode="r")
            else:
                self.text = path
        else:
            self.array = np.asarray(positions)
        if self.array is not None:
            if self.array.ndim == 3:
                self.array = self.array.reshape(len(self.array), 16)
            # The checks of tessarion.solve_many() on a small part first, so
            # that a wrong shape or dtype is told before anything is sent.
            _tessarion.readout_many(self.array[:1], "manhattan", jobs=1)
            self.count = len(self.array)
        else:
            assert self.text is not None
            self.count = sum(1 for line in self._lines())
        self.description = self._describe(positions)

    def _lines(self) -> Iterator[tuple[int, str]]:
        assert self.text is not None
        with open(self.text, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                stripped = line.strip()
                if stripped and not stripped.startswith("#"):
                    yield number, stripped

    def _describe(self, positions: Any) -> dict[str, Any]:
        """What identifies the positions for a resume: their count and the
        first and last of them."""
        first = self.chunks(0)
        head = next(first, (0, np.zeros((0, 16), np.uint8)))[1]
        last = head if self.count <= self.chunk else self._last()
        return {"count": self.count,
                "first": head[:1].astype(int).tolist(), "last": last[-1:].astype(int).tolist()}

    def _last(self) -> npt.NDArray[Any]:
        last = None
        for _, part in self.chunks((self.count - 1) // self.chunk):
            last = part
        assert last is not None
        return last

    def chunks(self, first: int) -> Iterator[tuple[int, npt.NDArray[Any]]]:
        """(index, positions) of every chunk from chunk `first` on."""
        if self.array is not None:
            for index in range(first, (self.count + self.chunk - 1) // self.chunk):
                yield index, np.ascontiguousarray(
                    self.array[index * self.chunk:(index + 1) * self.chunk])
            return
        rows: list[list[int]] = []
        index = 0
        for position, (number, line) in enumerate(self._lines()):
            if position // self.chunk < first:
                continue
            try:
                rows.append([int(word) for word in _SEPARATORS.split(line)])
                if len(rows[-1]) != 16:
                    raise ValueError(f"expected 16 numbers, got {len(rows[-1])}")
            except ValueError as error:
                raise ValueError(f"{self.text}: line {number}: {error}") from None
            index = position // self.chunk
            if len(rows) == self.chunk:
                yield index, np.array(rows, dtype=np.int64)
                rows = []
        if rows:
            yield index, np.array(rows, dtype=np.int64)


# ---- the results folder

def _chunk_file(folder: pathlib.Path, index: int) -> pathlib.Path:
    return folder / f"chunk-{index:07d}.npz"


def _write_chunk(folder: pathlib.Path, index: int, start: int, batch: _results.Batch) -> None:
    """The chunk's results in a file of its own, written whole and renamed
    into place, so that a run stopped while writing leaves none half
    written."""
    arrays = {"start": np.array([start]), "lengths": batch.lengths, "nodes": batch.nodes,
              "nanoseconds": batch.nanoseconds, "outcomes": batch.outcomes,
              "solution_counts": batch.solution_counts}
    if batch.expanded is not None:
        arrays["expanded"] = batch.expanded
    if batch.moves is not None:
        arrays["moves"] = batch.moves
    if batch.solutions is not None:
        for i, solutions in enumerate(batch.solutions):
            arrays[f"solutions_{i}"] = solutions
    temporary = folder / f".chunk-{index:07d}.{os.getpid()}.tmp.npz"
    np.savez(temporary, **arrays)
    with open(temporary, "rb") as written:
        os.fsync(written.fileno())
    os.replace(temporary, _chunk_file(folder, index))


def _read_chunk(path: pathlib.Path) -> tuple[int, _results.Batch]:
    with np.load(path) as data:
        n = len(data["lengths"])
        solutions = None
        if "solutions_0" in data.files or (n and f"solutions_{n - 1}" in data.files):
            solutions = [data[f"solutions_{i}"] for i in range(n)]
        batch = _results.Batch(data["lengths"], data["nodes"], None, data["outcomes"],
                               data["solution_counts"],
                               data["moves"] if "moves" in data.files else None, solutions,
                               nanoseconds=data["nanoseconds"],
                               expanded=data["expanded"] if "expanded" in data.files else None)
        return int(data["start"][0]), batch


def _chunk_done(folder: pathlib.Path, index: int, size: int) -> bool:
    """Whether the chunk's file is there, whole and of the chunk's size."""
    path = _chunk_file(folder, index)
    if not path.exists():
        return False
    try:
        start, batch = _read_chunk(path)
    except (OSError, ValueError, KeyError):
        return False
    return len(batch) == size


def _prepare_folder(folder: pathlib.Path, settings: dict[str, Any]) -> None:
    """Makes the folder, or checks that its results are of the same run."""
    folder.mkdir(parents=True, exist_ok=True)
    manifest = folder / "run.json"
    if manifest.exists():
        earlier = json.loads(manifest.read_text())
        if earlier != settings:
            changed = sorted(k for k in settings if earlier.get(k) != settings[k])
            raise ValueError(f"{folder} holds the results of another run (its {', '.join(changed)} "
                             f"differ): give another folder, or empty this one")
        return
    temporary = folder / f".run.{os.getpid()}.tmp"
    temporary.write_text(json.dumps(settings, indent=1) + "\n")
    os.replace(temporary, manifest)


def load_results(folder: PathLike) -> _results.Batch:
    """The results that solve_to_folder() wrote into the folder, as one
    Batch in the order of the positions; ValueError when a chunk is
    missing."""
    path = pathlib.Path(folder)
    settings = json.loads((path / "run.json").read_text())
    count, chunk = settings["positions"]["count"], settings["chunk"]
    batches = []
    for index in range((count + chunk - 1) // chunk):
        file = _chunk_file(path, index)
        if not file.exists():
            raise ValueError(f"{path} lacks the results of chunk {index} (positions "
                             f"{index * chunk} to {min(count, (index + 1) * chunk) - 1}): "
                             f"run solve_to_folder() again to finish it")
        batches.append(_read_chunk(file)[1])
    return concatenate(batches)


class _Progress:
    """A line on standard error about every five seconds: positions done
    out of how many, positions per second and the time left."""

    def __init__(self, total: int, already: int, stream: TextIO = sys.stderr) -> None:
        self.total, self.already, self.stream = total, already, stream
        self.started = time.monotonic()
        self.next = self.started + 5

    def __call__(self, done: int, total: int) -> None:
        now = time.monotonic()
        if now < self.next and done < total:
            return
        self.next = now + 5
        rate = (done - self.already) / max(now - self.started, 1e-9)
        left = f", about {round((total - done) / rate)} s left" if rate > 0 and done < total else ""
        print(f"tessarion.dask: {done} of {total} positions, {rate:.0f} a second{left}",
              file=self.stream, flush=True)


def solve_to_folder(client: Any, positions: Any, folder: PathLike, heuristic: Heuristic = "wd",
                    goal: Goal = "lower-right", tables: Optional[PathLike] = None,
                    layout: Layout = "private", chunk: int = 2000, jobs: int = 1,
                    moves: bool = False, all_solutions: bool = False,
                    progress: Union[bool, Callable[[int, int], object]] = True,
                    on_chunk: Optional[Callable[[int, int, _results.Batch], object]] = None,
                    in_flight: Optional[int] = None) -> int:
    """Solves the positions on the workers of a dask.distributed Client and
    writes the results of each chunk into `folder` as it finishes
    (chunk-NNNNNNN.npz, with run.json describing the run); returns the
    number of chunks solved by this call. load_results(folder) reads them
    back as one Batch.

    positions: an (N, 16) or (N, 4, 4) array as for tessarion.solve_many()
        (a numpy memmap too), the path of a .npy file of one (read
        memory-mapped), or the path of a text file of positions, 16 numbers
        a line.
    folder: where the results go. Chunks already there (from a run stopped
        halfway) are skipped; a folder of another run (other positions,
        heuristic, goal, chunk size, ...) is refused with ValueError.
    heuristic, goal, tables, layout, chunk, jobs, moves, all_solutions: as
        for solve_many() below.
    progress: True (the default) for a line on standard error about every
        five seconds; False for none; or a callable progress(done, total)
        called as chunks finish, counting the positions already solved.
    on_chunk: None, or a callable on_chunk(index, start, batch) called with
        each chunk's results as they are written (index of the chunk, its
        first position, its Batch).
    in_flight: chunks sent at once; by default twice the workers' threads.

    Before anything is sent, raises RuntimeError when a worker runs another
    version of tessarion; an error of a chunk (TablesChanged, ...) is raised
    here once the chunks in flight are cancelled, the chunks before it
    written. Ctrl-C cancels the chunks in flight.
    """
    import distributed

    as_completed: Callable[[], Any] = distributed.as_completed

    if chunk < 1:
        raise ValueError(f"chunk must be 1 or more, not {chunk}")
    source = _Source(positions, chunk)
    out = pathlib.Path(folder)
    tables_folder = None if tables is None else os.fspath(tables)
    settings = {"tessarion": _tessarion.__version__, "heuristic": heuristic, "goal": goal,
                "chunk": chunk, "moves": moves, "all_solutions": all_solutions,
                "positions": source.description}
    check_versions(client)
    _prepare_folder(out, settings)
    chunk_count = (source.count + chunk - 1) // chunk

    def size(index: int) -> int:
        return min(chunk, source.count - index * chunk)

    done_chunks = {i for i in range(chunk_count) if _chunk_done(out, i, size(i))}
    done = sum(size(i) for i in done_chunks)
    tell: Optional[Callable[[int, int], object]] = (
        _Progress(source.count, done) if progress is True else progress or None)
    if tell:
        tell(done, source.count)
    if in_flight is None:
        in_flight = 2 * max(1, sum(client.nthreads().values()))

    pending = ((i, part) for i, part in source.chunks(0) if i not in done_chunks)
    futures = as_completed()
    sent: dict[Any, int] = {}

    def send() -> bool:
        for index, part in pending:
            # The checks of tessarion.solve_many(), here rather than on a
            # worker (the cheapest call that makes them).
            _tessarion.readout_many(part, "manhattan", jobs=1)
            future = client.submit(solve_chunk, part, heuristic, goal, tables_folder, layout,
                                   jobs, moves, all_solutions, pure=False)
            sent[future] = index
            futures.add(future)
            return True
        return False

    solved = 0
    try:
        for _ in range(in_flight):
            if not send():
                break
        for future in futures:
            index = sent.pop(future)
            batch = future.result()
            _write_chunk(out, index, index * chunk, batch)
            solved += 1
            done += len(batch)
            if on_chunk:
                on_chunk(index, index * chunk, batch)
            if tell:
                tell(done, source.count)
            send()
    except BaseException:
        client.cancel(list(sent))
        raise
    return solved


def solve_many(client: Any, positions: Any, heuristic: Heuristic = "wd",
               goal: Goal = "lower-right", tables: Union[str, "os.PathLike[str]", None] = None,
               layout: Layout = "private",
               chunk: int = 2000, jobs: int = 1, moves: bool = False,
               all_solutions: bool = False) -> _results.Batch:
    """Solves the positions on the workers of a dask.distributed Client;
    returns one Batch in the order of the positions. For batches too large
    for the client's memory, or to resume a run, use solve_to_folder().

    positions: as for tessarion.solve_many(); checked here, before anything
        is sent.
    heuristic, goal, moves, all_solutions: as for tessarion.solve_many().
    tables: the table folder as the workers see it (a path on a shared disk,
        or the same path on every machine); None: each worker's folder rule
        (TESSARION_TABLES, ...).
    layout: that of tessarion.Tables: "private" (the default), or "shared"
        where several worker processes run on one machine, so that they
        share one copy of the tables (see tessarion.Tables for what that
        needs).
    chunk: positions per task; a few thousand keep the scheduler's share of
        the time small.
    jobs: threads of each task (tessarion.solve_many's jobs): 1 where Dask
        runs one task per core (a worker thread per core), 0 for every core
        of the worker where it runs one task at a time.

    Raises RuntimeError when a worker runs another version of tessarion;
    an error of a chunk (TablesChanged, ...) is raised here; Ctrl-C cancels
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
    check_versions(client)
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
