"""The results of tessarion.solve() and tessarion.solve_many() (Solution,
Batch), the exceptions of a search that cannot vouch for its result, and
the two calls themselves over the compiled module's raw ones.

A Solution or a Batch holds only what a solve can make: every way in (the
calls, the Batch constructor, unpickling) checks it, and an object made
without them (Solution.__new__(Solution)) raises on use.
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Any, Callable, Optional, Sequence, SupportsIndex

import numpy as np
import numpy.typing as npt

from . import _tessarion

if TYPE_CHECKING:
    import pandas  # type: ignore[import]

    from ._tessarion import Goal, Heuristic, Position, Positions, Tables

OUTCOMES = _tessarion.OUTCOMES
_SOLVED = OUTCOMES.index("solved")
_UNSOLVABLE = OUTCOMES.index("unsolvable")
_NOT_SOLVED = OUTCOMES.index("not solved")
_CHANGED = OUTCOMES.index("tables changed")
_CAP = OUTCOMES.index("no solution within the bound cap")
# The longest solution a search can report.
_LONGEST = _tessarion.BOUND_CAP


class _SearchError(RuntimeError):
    """A search that cannot vouch for its result; batch holds what a
    batch solved before it (None for solve())."""

    def __init__(self, message: str, batch: Optional[Batch] = None) -> None:
        super().__init__(message)
        self.batch = batch

    def __reduce__(self) -> tuple[Any, ...]:
        return (type(self), (str(self), self.batch))


class TablesChanged(_SearchError):
    """A table file changed while a search read it: the search reports
    nothing. The message names the file; the attribute batch holds the
    results of solve_many() up to the change, every one of them from the
    checked bytes (None for solve()). The next use of the Tables loads the
    file again."""


class NoSolutionWithinCap(_SearchError):
    """The search found no solution within 83 moves, which no position
    needs: the tables give bounds that are too high. The attribute batch is
    as for TablesChanged."""


def _invalid(what: str, why: str) -> ValueError:
    return ValueError(f"not the state of a tessarion.{what}: {why}")


def _moves_of(solutions: Any) -> list[list[int]]:
    """The solutions as lists of ints 1 to 15, all of one length."""
    if not isinstance(solutions, (list, tuple)):
        raise _invalid("Solution", "the solutions are not a list")
    checked = []
    for solution in solutions:
        if not isinstance(solution, (list, tuple)):
            raise _invalid("Solution", "a solution is not a list of moves")
        moves = [int(move) for move in solution]
        if any(not 1 <= move <= 15 for move in moves):
            raise _invalid("Solution", "a move is not a tile 1 to 15")
        checked.append(moves)
    if len({len(moves) for moves in checked}) > 1:
        raise _invalid("Solution", "the solutions are not of one length")
    if checked and len(checked[0]) > _LONGEST:
        raise _invalid("Solution", f"a solution is longer than {_LONGEST} moves")
    return checked


class Solution:
    """The result of solve(): outcome, solvable, length, moves, solutions,
    nodes, expanded, nanoseconds (and milliseconds), iterations."""

    __slots__ = ("_outcome", "_solutions", "_nodes", "_expanded", "_nanoseconds", "_iterations")
    _outcome: int
    _solutions: list[list[int]]
    _nodes: int
    _expanded: Optional[int]
    _nanoseconds: int
    _iterations: Optional[list[tuple[int, int]]]

    def __init__(self) -> None:
        raise TypeError("tessarion.Solution objects are made by tessarion.solve()")

    @classmethod
    def _made(cls, outcome: int, solutions: Any, nodes: Any, expanded: Any, nanoseconds: Any,
              iterations: Any) -> Solution:
        """A Solution of these parts, checked as a solve makes them."""
        if outcome not in (_SOLVED, _UNSOLVABLE):
            raise _invalid("Solution", "its outcome is neither solved nor unsolvable")
        moves = _moves_of(solutions)
        nodes, nanoseconds = int(nodes), int(nanoseconds)
        expanded = None if expanded is None else int(expanded)
        if nodes < 0 or nanoseconds < 0 or (expanded is not None and expanded < 0):
            raise _invalid("Solution", "a negative count of nodes or time")
        if outcome == _SOLVED and not moves:
            raise _invalid("Solution", "solved, but without a solution")
        if outcome == _UNSOLVABLE and (moves or nodes or expanded or nanoseconds):
            raise _invalid("Solution", "unsolvable, but with solutions, nodes or time")
        counted: Optional[list[tuple[int, int]]] = None
        if iterations is not None:
            counted = [(int(bound), int(count)) for bound, count in iterations]
            if (any(count < 0 for _, count in counted)
                    or sum(count for _, count in counted) != nodes
                    or [b for b, _ in counted] != sorted({b for b, _ in counted})):
                raise _invalid("Solution", "the iterations do not add up to the nodes")
        return cls._of(outcome, moves, nodes, expanded, nanoseconds, counted)

    @classmethod
    def _of(cls, outcome: int, solutions: list[list[int]], nodes: int, expanded: Optional[int],
            nanoseconds: int, iterations: Optional[list[tuple[int, int]]]) -> Solution:
        """A Solution of what a solve returned, as it returned it."""
        self = object.__new__(cls)
        self._outcome = outcome
        self._solutions = solutions
        self._nodes = nodes
        self._expanded = expanded
        self._nanoseconds = nanoseconds
        self._iterations = iterations
        return self

    def _part(self, name: str) -> Any:
        try:
            return getattr(self, name)
        except AttributeError:
            raise ValueError("this tessarion.Solution was not made by tessarion.solve()") from None

    @property
    def outcome(self) -> str:
        """"solved", or "unsolvable" when the goal cannot be reached (nothing
        is searched then). Other outcomes raise instead."""
        return str(OUTCOMES[self._part("_outcome")])

    @property
    def solvable(self) -> bool:
        """Whether the goal can be reached."""
        return bool(self._part("_outcome") == _SOLVED)

    @property
    def length(self) -> int:
        """Moves of an optimal solution; -1 when unsolvable, 0 for the goal
        itself."""
        solutions = self._part("_solutions")
        return len(solutions[0]) if solutions else -1

    @property
    def moves(self) -> list[int]:
        """The first optimal solution: the tiles to move, in the order of
        play."""
        solutions = self._part("_solutions")
        return list(solutions[0]) if solutions else []

    @property
    def solutions(self) -> list[list[int]]:
        """Every optimal solution found (one unless all_solutions), in the
        order found."""
        return [list(moves) for moves in self._part("_solutions")]

    @property
    def nodes(self) -> int:
        """Nodes generated: the positions the search stepped to, the start
        not counted; the same on any number of threads."""
        return int(self._part("_nodes"))

    @property
    def expanded(self) -> Optional[int]:
        """Nodes expanded: those whose moves the search tried, the start of
        each iteration that generated nodes included; a goal reached with no
        moves left and the nodes entered after the search stopped are
        generated, not expanded. The same on any number of threads. None
        for a Solution pickled by a version without the count."""
        expanded = self._part("_expanded")
        return None if expanded is None else int(expanded)

    @property
    def nanoseconds(self) -> int:
        """Time of the search, from the start of its first iteration to its
        end, in nanoseconds (0 when unsolvable)."""
        return int(self._part("_nanoseconds"))

    @property
    def milliseconds(self) -> int:
        """Time of the search in whole milliseconds, truncated
        (nanoseconds // 1_000_000)."""
        return self.nanoseconds // 1_000_000

    @property
    def iterations(self) -> Optional[list[tuple[int, int]]]:
        """With solve(..., iterations=True): (bound, nodes) of each iteration
        that generated nodes, in order; the nodes add up to .nodes. None
        otherwise. The bounds below the start's own lower bound search
        nothing and are not listed, so the first bound listed can be that
        lower bound (readout()) or 2 above it (see the README)."""
        iterations = self._part("_iterations")
        return None if iterations is None else list(iterations)

    def _state(self) -> tuple[Any, ...]:
        return (self._part("_outcome"), self.solutions, self.nodes, self.nanoseconds,
                self.iterations, self.expanded)

    @classmethod
    def _from_state(cls, state: Any) -> Solution:
        # Five parts: pickled before the count of expanded nodes.
        if not isinstance(state, tuple) or len(state) not in (5, 6):
            raise _invalid("Solution", "a state is a tuple of six")
        outcome, solutions, nodes, nanoseconds, iterations = state[:5]
        expanded = state[5] if len(state) == 6 else None
        if not isinstance(outcome, int):
            raise _invalid("Solution", "its outcome is not a number")
        return cls._made(outcome, solutions, nodes, expanded, nanoseconds, iterations)

    def __reduce__(self) -> tuple[Any, ...]:
        return (Solution._from_state, (self._state(),))

    def __setstate__(self, state: Any) -> None:
        made = Solution._from_state(state)
        for name in Solution.__slots__:
            object.__setattr__(self, name, getattr(made, name))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Solution):
            return NotImplemented
        return self._state() == other._state()

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        try:
            return (f"Solution({self.outcome}, length={self.length}, "
                    f"solutions={len(self._solutions)}, nodes={self.nodes}, "
                    f"milliseconds={self.milliseconds})")
        except ValueError:
            return "Solution(not made by tessarion.solve())"


def _column(values: Any, dtype: Any, name: str) -> npt.NDArray[Any]:
    """A one-dimensional array of `dtype` with the same values, or
    ValueError."""
    array = np.asarray(values)
    if array.ndim != 1:
        raise _invalid("Batch", f"{name} is not a one-dimensional array")
    if array.size == 0:
        return array.astype(dtype)
    if not np.issubdtype(array.dtype, np.integer):
        raise _invalid("Batch", f"{name} does not hold whole numbers")
    info = np.iinfo(dtype)
    if int(array.min()) < info.min or int(array.max()) > info.max:
        raise _invalid("Batch", f"{name} holds values outside {np.dtype(dtype).name}")
    return array.astype(dtype)


class Batch:
    """The results of solve_many(), one entry per position: lengths, nodes,
    expanded, nanoseconds (and milliseconds), outcomes, solution_counts;
    moves and solutions when asked for.

    Batch(lengths, nodes, milliseconds, outcomes, solution_counts,
    moves=None, solutions=None, nanoseconds=None, expanded=None) makes one
    from its arrays, as when the parts of a batch come back from other
    processes; the arrays are checked as a batch makes them (ValueError
    otherwise). Give nanoseconds for the whole time; milliseconds alone
    stand for as many whole milliseconds."""

    __slots__ = ("_lengths", "_nodes", "_expanded", "_nanoseconds", "_outcomes", "_counts",
                 "_moves", "_solutions")
    _lengths: npt.NDArray[np.int32]
    _nodes: npt.NDArray[np.uint64]
    _expanded: Optional[npt.NDArray[np.uint64]]
    _nanoseconds: npt.NDArray[np.int64]
    _outcomes: npt.NDArray[np.uint8]
    _counts: npt.NDArray[np.uint32]
    _moves: Optional[npt.NDArray[np.uint8]]
    _solutions: Optional[list[npt.NDArray[np.uint8]]]

    def __init__(self, lengths: npt.ArrayLike, nodes: npt.ArrayLike,
                 milliseconds: Optional[npt.ArrayLike], outcomes: npt.ArrayLike,
                 solution_counts: npt.ArrayLike, moves: Optional[npt.ArrayLike] = None,
                 solutions: Optional[Sequence[npt.ArrayLike]] = None,
                 nanoseconds: Optional[npt.ArrayLike] = None,
                 expanded: Optional[npt.ArrayLike] = None) -> None:
        length_array = _column(lengths, np.int32, "lengths")
        n = len(length_array)
        if nanoseconds is None:
            if milliseconds is None:
                raise _invalid("Batch", "neither milliseconds nor nanoseconds")
            time = _column(milliseconds, np.int64, "milliseconds") * np.int64(1_000_000)
        else:
            time = _column(nanoseconds, np.int64, "nanoseconds")
            if milliseconds is not None and not np.array_equal(
                    _column(milliseconds, np.int64, "milliseconds"), time // 1_000_000):
                raise _invalid("Batch", "its milliseconds are not its nanoseconds")
        node_array = _column(nodes, np.uint64, "nodes")
        expanded_array = None if expanded is None else _column(expanded, np.uint64, "expanded")
        outcome_array = _column(outcomes, np.uint8, "outcomes")
        count_array = _column(solution_counts, np.uint32, "solution_counts")
        columns = [node_array, time, outcome_array, count_array]
        if expanded_array is not None:
            columns.append(expanded_array)
        if any(len(column) != n for column in columns):
            raise _invalid("Batch", "the arrays are not of one length")
        self._set(length_array, node_array, expanded_array, time, outcome_array, count_array,
                  moves, solutions)

    def _set(self, lengths: npt.NDArray[np.int32], nodes: npt.NDArray[np.uint64],
             expanded: Optional[npt.NDArray[np.uint64]], nanoseconds: npt.NDArray[np.int64],
             outcomes: npt.NDArray[np.uint8], counts: npt.NDArray[np.uint32], moves: Any,
             solutions: Any) -> None:
        n = len(lengths)
        if (outcomes >= len(OUTCOMES)).any():
            raise _invalid("Batch", "an outcome is not one of tessarion.OUTCOMES")
        solved = outcomes == _SOLVED
        if ((lengths < -1) | (lengths > _LONGEST) | (solved & (lengths < 0))
                | (~solved & (lengths != -1))).any():
            raise _invalid("Batch", "a length does not fit its outcome")
        if ((solved & (counts == 0)) | (~solved & (counts != 0))).any():
            raise _invalid("Batch", "a count of solutions does not fit its outcome")
        result = (outcomes == _SOLVED) | (outcomes == _UNSOLVABLE)
        work = (nodes != 0) | (nanoseconds != 0)
        if expanded is not None:
            work |= expanded != 0
        if (~result & work).any() or (nanoseconds < 0).any():
            raise _invalid("Batch", "nodes or time where nothing was solved")
        longest = int(lengths.max(initial=0))

        def checked_moves(array: Any, rows: int, width: int, row_lengths: Any) -> Any:
            moves_array = np.asarray(array)
            if moves_array.ndim != 2 or moves_array.shape[0] != rows or moves_array.shape[1] < width:
                raise _invalid("Batch", "the moves are not an array of a row per solution")
            if moves_array.size and not np.issubdtype(moves_array.dtype, np.integer):
                raise _invalid("Batch", "the moves are not whole numbers")
            columns = np.arange(moves_array.shape[1])
            inside = columns[None, :] < np.asarray(row_lengths)[:, None]
            if ((inside & ((moves_array < 1) | (moves_array > 15)))
                    | (~inside & (moves_array != 0))).any():
                raise _invalid("Batch", "a move is not a tile 1 to 15, or padding is not 0")
            return moves_array.astype(np.uint8)

        if moves is not None:
            moves = checked_moves(moves, n, longest, np.maximum(lengths, 0))
        if solutions is not None:
            if moves is None or not isinstance(solutions, (list, tuple)) or len(solutions) != n:
                raise _invalid("Batch", "solutions come with moves, one array per position")
            solutions = [checked_moves(s, int(counts[i]), max(int(lengths[i]), 0),
                                       np.full(int(counts[i]), max(int(lengths[i]), 0)))
                         for i, s in enumerate(solutions)]
            for i, s in enumerate(solutions):
                if len(s) and (s.shape[1] != max(int(lengths[i]), 0)
                               or not np.array_equal(s[0], moves[i, :s.shape[1]])):
                    raise _invalid("Batch", "the first solution is not the moves")
        self._lengths = lengths
        self._nodes = nodes
        self._expanded = expanded
        self._nanoseconds = nanoseconds
        self._outcomes = outcomes
        self._counts = counts
        self._moves = moves
        self._solutions = solutions

    def _part(self, name: str) -> Any:
        try:
            return getattr(self, name)
        except AttributeError:
            raise ValueError("this tessarion.Batch was made neither by solve_many() nor by "
                             "tessarion.Batch(...)") from None

    @property
    def lengths(self) -> npt.NDArray[np.int32]:
        """Moves of an optimal solution (int32); -1 where unsolvable or not
        solved."""
        return self._part("_lengths")  # type: ignore[no-any-return]

    @property
    def nodes(self) -> npt.NDArray[np.uint64]:
        """Nodes generated (uint64)."""
        return self._part("_nodes")  # type: ignore[no-any-return]

    @property
    def expanded(self) -> Optional[npt.NDArray[np.uint64]]:
        """Nodes expanded (uint64), as Solution.expanded; None for a batch
        made without them (a Batch(...) not given expanded=, or one pickled
        by a version without the count)."""
        return self._part("_expanded")  # type: ignore[no-any-return]

    @property
    def nanoseconds(self) -> npt.NDArray[np.int64]:
        """Time of each search in nanoseconds (int64)."""
        return self._part("_nanoseconds")  # type: ignore[no-any-return]

    @property
    def milliseconds(self) -> npt.NDArray[np.int64]:
        """Time of each search in whole milliseconds, truncated (int64)."""
        return self.nanoseconds // 1_000_000

    @property
    def outcomes(self) -> npt.NDArray[np.uint8]:
        """The outcome of each position (uint8), an index into
        tessarion.OUTCOMES: 0 solved, 1 unsolvable; 3 no solution within the
        bound cap, 4 tables changed and 5 not solved only in the batch of an
        exception."""
        return self._part("_outcomes")  # type: ignore[no-any-return]

    @property
    def solution_counts(self) -> npt.NDArray[np.uint32]:
        """Optimal solutions found (uint32): 1 for a solved position, every
        optimal solution with all_solutions; 0 where unsolvable."""
        return self._part("_counts")  # type: ignore[no-any-return]

    @property
    def moves(self) -> Optional[npt.NDArray[np.uint8]]:
        """With moves=True: the first optimal solution of each position as a
        uint8 array of shape (N, longest), the tiles to move padded with 0
        after lengths[i] moves. None otherwise."""
        return self._part("_moves")  # type: ignore[no-any-return]

    @property
    def solutions(self) -> Optional[list[npt.NDArray[np.uint8]]]:
        """With moves=True and all_solutions=True: for each position a uint8
        array of shape (solution_counts[i], lengths[i]), every optimal
        solution in the order found. None otherwise."""
        return self._part("_solutions")  # type: ignore[no-any-return]

    def __len__(self) -> int:
        return len(self.lengths)

    def to_pandas(self) -> pandas.DataFrame:
        """The batch as a pandas DataFrame, a row per position in their
        order: length, nodes, expanded (when the batch has it),
        nanoseconds, milliseconds, outcome (the names
        of tessarion.OUTCOMES, a categorical), solution_count, and with
        moves a column moves (a tuple of tiles per row). Needs pandas
        (Debian: python3-pandas)."""
        try:
            import pandas
        except ImportError:
            raise ImportError("Batch.to_pandas() needs pandas, which is not installed "
                              "(Debian: sudo apt install python3-pandas)") from None
        columns: dict[str, Any] = {
            "length": self.lengths,
            "nodes": self.nodes,
            **({} if self.expanded is None else {"expanded": self.expanded}),
            "nanoseconds": self.nanoseconds,
            "milliseconds": self.milliseconds,
            "outcome": pandas.Categorical.from_codes(self.outcomes, categories=list(OUTCOMES)),
            "solution_count": self.solution_counts,
        }
        if self.moves is not None:
            columns["moves"] = [tuple(int(m) for m in row[:max(int(n), 0)])
                                for row, n in zip(self.moves, self.lengths)]
        return pandas.DataFrame(columns)

    def _state(self) -> tuple[Any, ...]:
        return (self.lengths, self.nodes, self.nanoseconds, self.outcomes, self.solution_counts,
                self.moves, self.solutions, self.expanded)

    @classmethod
    def _from_state(cls, state: Any) -> Batch:
        # Seven parts: pickled before the count of expanded nodes.
        if not isinstance(state, tuple) or len(state) not in (7, 8):
            raise _invalid("Batch", "a state is a tuple of eight")
        lengths, nodes, nanoseconds, outcomes, counts, moves, solutions = state[:7]
        expanded = state[7] if len(state) == 8 else None
        return cls(lengths, nodes, None, outcomes, counts, moves, solutions,
                   nanoseconds=nanoseconds, expanded=expanded)

    def __reduce__(self) -> tuple[Any, ...]:
        return (Batch._from_state, (self._state(),))

    def __setstate__(self, state: Any) -> None:
        made = Batch._from_state(state)
        for name in Batch.__slots__:
            object.__setattr__(self, name, getattr(made, name))

    def __repr__(self) -> str:
        try:
            return f"Batch({len(self)} positions)"
        except ValueError:
            return "Batch(not made by solve_many())"


def solve(board: Position, heuristic: Heuristic = "wd", goal: Goal = "lower-right",
          all_solutions: bool = False, tables: Optional[Tables] = None,
          threads: SupportsIndex = 0, iterations: bool = False) -> Solution:
    outcome, solutions, nodes, expanded, nanoseconds, counted, message = _tessarion._solve(
        board, heuristic, goal, all_solutions, tables, threads, iterations)
    if outcome == _CHANGED:
        raise TablesChanged(message)
    if outcome == _CAP:
        raise NoSolutionWithinCap(message)
    return Solution._of(outcome, solutions, nodes, expanded, nanoseconds, counted)


def solve_many(positions: Positions, heuristic: Heuristic = "wd", goal: Goal = "lower-right",
               tables: Optional[Tables] = None, jobs: SupportsIndex = 0, moves: bool = False,
               all_solutions: bool = False,
               progress: Optional[Callable[[int, int], object]] = None) -> Batch:
    (lengths, nodes, expanded, nanoseconds, outcomes, counts, move_array, solution_list,
     message) = _tessarion._solve_many(positions, heuristic, goal, tables, jobs, moves,
                                       all_solutions, progress)
    batch = object.__new__(Batch)
    batch._set(lengths, nodes, expanded, nanoseconds, outcomes, counts, move_array,
               solution_list)
    if (outcomes == _CHANGED).any():
        raise TablesChanged(message, batch)
    if (outcomes == _CAP).any():
        raise NoSolutionWithinCap(message, batch)
    return batch


def _names(text: str) -> str:
    """The docstring with the catalogue's names in it."""
    heuristics = _tessarion.HEURISTICS
    quoted = [f'"{h}"' + (" (the default)" if h == "wd" else "") for h in heuristics]
    with_tables = [h for h in heuristics if _tessarion.HEURISTIC_TABLES[h]]
    return (text.replace("{heuristics}", ", ".join(quoted[:-1]) + " or " + quoted[-1])
            .replace("{table heuristics}", ", ".join(with_tables)))


solve.__doc__ = _names("""Solves a position optimally; returns a Solution (length, moves,
solutions, nodes, expanded, nanoseconds, milliseconds, outcome, solvable,
iterations).

board: 16 numbers 0 to 15 (0 is the blank) in reading order, as a sequence,
    4 rows of 4 (a (4, 4) array) or a string ("1 2 3 4 11 9 10 7 6 13 0 8
    5 14 15 12").
heuristic: {heuristics}.
goal: "lower-right" (the default) or "upper-left": the corner of the blank.
all_solutions: report every optimal solution, not only the first.
tables: the Tables to read ({table heuristics}); None: those of the table
    folder rule, loaded on first use and kept for later calls.
threads: threads that share one long search, 1 to 64; 0 (the default):
    every core that no other search holds. The solutions, their order and
    the node count are the same for every number; only the time changes.
iterations: also give each iteration's bound and nodes (.iterations).

The search runs on the calling thread, and a short one costs no more than
its work. A position that cannot reach the goal is a result (outcome
"unsolvable", length -1), not an error. Raises ValueError for a bad
position, heuristic or goal, or when the heuristic's tables are neither
loaded nor in the table folder (naming them and how to build them);
TablesChanged when a table file changed under the search (naming the file);
NoSolutionWithinCap when the tables give bounds too high for any solution;
KeyboardInterrupt on Ctrl-C.""")

solve_many.__doc__ = _names("""Solves many positions side by side; returns a Batch of numpy arrays
(lengths, nodes, expanded, nanoseconds, milliseconds, outcomes,
solution_counts; moves and solutions when asked for) in the order of the
positions.

positions: an array of shape (N, 16), or (N, 4, 4), of whole numbers 0 to
    15, one position a row (as random_positions() makes them), of any
    integer dtype and byte order; each value is checked as it is (16
    stands for the blank too, as in the tool's text).
heuristic, goal, tables: as for solve(); the tables are loaded once and
    shared by all jobs.
jobs: positions solved at once, one thread each, 1 to 256; 0 (the
    default): one per core this process may use (its CPU affinity and
    cgroup limit).
moves: also give the moves of each solution (Batch.moves).
all_solutions: find every optimal solution of each position
    (Batch.solution_counts; with moves, Batch.solutions).
progress: None, or a callable called as progress(done, total) on the
    calling thread, about every tenth of a second and once at the end; an
    exception it raises stops the batch and goes up. With tqdm:
        with tqdm.tqdm(total=len(positions)) as bar:
            solve_many(positions, progress=lambda done, total:
                       bar.update(done - bar.n))

Each result is that of solve() on one thread. Raises ValueError naming the
first bad row and its value, TypeError for an array that is not of
integers; TablesChanged when a table file changed under the batch (it stops
then; the exception's batch holds what was solved before, every result from
the checked tables, the rest "not solved"); KeyboardInterrupt on Ctrl-C.""")
