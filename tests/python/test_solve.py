"""Solves, read-outs and random positions of the module, against the results
of tessarion-cli; the heuristics here read no tables."""

import os
import pathlib
import re
import subprocess

import numpy as np
import pytest

import tessarion

CLI = os.environ.get("TESSARION_CLI")

TWENTY = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"
TWENTY_MOVES = [15, 14, 13, 9, 11, 6, 5, 13, 14, 15, 10, 11, 6, 5, 9, 10, 11, 7, 8, 12]
TWENTY_SIX = "1,2,6,3,4,9,7,5,12,14,8,15,13,10,11,0"
GOAL_LOWER_RIGHT = list(range(1, 16)) + [0]


# The results of the tool (wd when no heuristic is given).
PINNED = [
    (TWENTY, {}, 20, 108, 1),
    (TWENTY, {"heuristic": "manhattan"}, 20, 262, 1),
    (TWENTY, {"heuristic": "mdlc"}, 20, 117, 1),
    ([int(n) for n in TWENTY.split()], {"threads": 1}, 20, 108, 1),
    (np.array(TWENTY.split(), dtype=np.int64), {"threads": 2}, 20, 108, 1),
    (TWENTY_SIX, {"goal": "upper-left", "all_solutions": True}, 26, 4527, 2),
    (GOAL_LOWER_RIGHT, {}, 0, 0, 1),
]


def test_every_heuristic_without_tables_has_pinned_results():
    assert {case[1].get("heuristic", "wd") for case in PINNED} == {
        h for h in tessarion.HEURISTICS if not tessarion.HEURISTIC_TABLES[h]}


@pytest.mark.parametrize("board, options, length, nodes, solutions", PINNED)
def test_solve_matches_the_tool(board, options, length, nodes, solutions):
    result = tessarion.solve(board, **options)
    assert (result.outcome, result.solvable) == ("solved", True)
    assert (result.length, result.nodes, len(result.solutions)) == (length, nodes, solutions)
    assert result.moves == result.solutions[0]
    if length == 20:
        assert result.moves == TWENTY_MOVES
    if solutions == 2:
        assert result.solutions[0] != result.solutions[1]


def test_unsolvable_position_is_a_result():
    swapped = [2, 1] + list(range(3, 16)) + [0]
    result = tessarion.solve(swapped)
    assert (result.outcome, result.solvable, result.length, result.moves) == (
        "unsolvable", False, -1, [])
    assert tessarion.solve(swapped, goal="upper-left").solvable


def test_random_positions_are_those_of_the_tool():
    positions = tessarion.random_positions(3, 1)
    assert positions.dtype == np.uint8 and positions.shape == (3, 16)
    assert positions.tolist() == [
        [3, 7, 4, 1, 15, 10, 12, 14, 0, 8, 11, 5, 13, 6, 2, 9],
        [3, 6, 2, 15, 14, 9, 8, 1, 5, 12, 7, 13, 4, 0, 10, 11],
        [14, 4, 0, 10, 8, 5, 11, 3, 13, 12, 2, 9, 15, 1, 6, 7],
    ]
    assert tessarion.random_positions(1, 1, goal="upper-left").tolist() == [
        [7, 3, 4, 1, 15, 10, 12, 14, 0, 8, 11, 5, 13, 6, 2, 9]]
    assert tessarion.random_positions(0, 5).shape == (0, 16)
    # A longer run starts with the shorter one.
    assert (tessarion.random_positions(40, 7)[:3] == tessarion.random_positions(3, 7)).all()


def test_solve_many_agrees_with_solve():
    # Short positions, so that the walking distance solves them at once; an
    # unsolvable one among them.
    boards = [TWENTY, "1 2 3 4 5 6 7 8 9 10 0 12 13 14 11 15",
              "2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 0"] + [TWENTY_SIX] * 5
    positions = np.array([b.replace(",", " ").split() for b in boards], dtype=np.uint8)
    batch = tessarion.solve_many(positions, jobs=3)
    one_by_one = [tessarion.solve(b, threads=1) for b in boards]
    assert len(batch) == len(boards)
    assert batch.lengths.dtype == np.int32 and batch.nodes.dtype == np.uint64
    assert batch.lengths.tolist() == [r.length for r in one_by_one]
    assert batch.nodes.tolist() == [r.nodes for r in one_by_one]
    assert batch.expanded.tolist() == [r.expanded for r in one_by_one]
    assert batch.lengths[2] == -1
    assert len(tessarion.solve_many(np.zeros((0, 16), dtype=np.uint8))) == 0


def test_readout_of_the_heuristics_without_tables():
    assert tessarion.readout(TWENTY, "manhattan") == 16
    assert tessarion.readout(TWENTY, "wd") == 18
    assert tessarion.readout(TWENTY, "mdlc") == 16
    assert tessarion.readout("0 2 1 3 4 5 6 7 8 9 10 11 12 13 14 15", "mdlc", goal="upper-left") == 4
    assert tessarion.readout(GOAL_LOWER_RIGHT, "wd") == 0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: tessarion.solve("1 2 3"), "expected 16 numbers, got 3"),
        (lambda: tessarion.solve([1] * 16), r"number 1 appears twice \(entries 1 and 2\)"),
        (lambda: tessarion.solve("1 2 x"), "'x' is not a number"),
        (lambda: tessarion.solve(list(range(15)) + [17]), "number 17 is outside 0 to 15"),
        (lambda: tessarion.solve(TWENTY, heuristic="pdb"),
         f"heuristic must be one of {', '.join(tessarion.HEURISTICS)}, not 'pdb'"),
        (lambda: tessarion.solve(TWENTY, goal="center"),
         "goal must be lower-right or upper-left, not 'center'"),
        (lambda: tessarion.solve(TWENTY, threads=-1), "threads must be from 0 to 64, not -1"),
        (lambda: tessarion.readout("", "wd"), "expected 16 numbers, got 0"),
        (lambda: tessarion.solve_many(np.zeros((3, 15))),
         r"positions must be an array of shape \(N, 16\) or \(N, 4, 4\), not \(3, 15\)"),
        (lambda: tessarion.solve_many(np.arange(16)),
         r"positions must be an array of shape \(N, 16\) or \(N, 4, 4\), not \(16,\)"),
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT, [0] * 16]),
         r"row 1: number 0 appears twice"),
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT], jobs=300),
         "jobs must be from 0 to 256, not 300"),
        (lambda: tessarion.random_positions(1, 2**32), "seed must be from 0 to 4294967295"),
        (lambda: tessarion.random_positions(-1, 1), "count must be from 0 to 2147483647, not -1"),
    ],
)
def test_bad_input_raises_value_error_with_the_tools_message(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_a_position_is_numbers_or_text():
    with pytest.raises(TypeError):
        tessarion.solve([1.0] * 16)
    with pytest.raises(TypeError):
        tessarion.solve(12)


def test_version_and_names():
    assert tessarion.__version__.count(".") == 2
    assert "lower-right" in tessarion.solve.__doc__


def test_the_names_are_the_tools_and_every_text_gives_them(tmp_path):
    """The heuristics and table sets of the catalogue, which the tool names
    too, in the docstrings, the messages and the type stubs."""
    names = tessarion.HEURISTICS
    if CLI:
        tool = subprocess.run([CLI, "help", "solve"], capture_output=True, text=True, check=True)
        listed = re.search(r"\[--heuristic ([a-z0-9|]+)\]", tool.stdout)[1]
        assert listed.split("|") == list(names)
    assert list(tessarion.HEURISTIC_TABLES) == list(names)
    sets = [h for h in names if tessarion.HEURISTIC_TABLES[h]] + ["all"]
    files = [f for h in names for f in tessarion.HEURISTIC_TABLES[h]]
    assert len(set(files)) == len(files)
    for name in names:
        assert f'"{name}"' in tessarion.solve.__doc__
        assert re.search(rf"^  {name} +\S", tessarion.__doc__, re.M), name
    for name in sets:
        assert f'"{name}"' in tessarion.Tables.build.__doc__
    for name in files:
        assert re.search(rf"\b{name}\b", tessarion.Tables.__doc__), name
    with pytest.raises(ValueError) as unknown:
        tessarion.Tables(tmp_path).status("x")
    assert str(unknown.value) == f"unknown set 'x' ({', '.join(sets[:-1])} or all)"
    stubs = (pathlib.Path(tessarion.__file__).parent / "_tessarion.pyi").read_text()
    literal = {m[1]: re.findall(r'"([^"]+)"', m[2])
               for m in re.finditer(r"^(\w+) = Literal\[(.*)\]$", stubs, re.M)}
    assert literal["Heuristic"] == list(names)
    assert literal["TableSetName"] == sets


def test_a_position_of_four_rows():
    rows = np.array(TWENTY.split(), dtype=np.int16).reshape(4, 4)
    assert tessarion.solve(rows).moves == TWENTY_MOVES
    assert tessarion.solve(rows.tolist()).moves == TWENTY_MOVES
    assert tessarion.readout(rows, "wd") == 18
    # Read as the tool reads a grid: a fault is named by row and column.
    bad = rows.tolist()
    bad[2][1] = 99
    with pytest.raises(ValueError, match=r"number 99 is outside 0 to 15 \(row 3, column 2\)"):
        tessarion.solve(bad)
    with pytest.raises(ValueError):
        tessarion.solve(rows[:3])


def test_iterations_count_the_nodes_of_the_solve():
    result = tessarion.solve(TWENTY, iterations=True)
    # The bounds below the root's lower bound (18) search nothing and are
    # not iterations.
    assert [bound for bound, _ in result.iterations] == [18, 20]
    assert all(nodes > 0 for _, nodes in result.iterations)
    assert sum(nodes for _, nodes in result.iterations) == result.nodes == 108
    deep = tessarion.solve(TWENTY_SIX, goal="upper-left", heuristic="manhattan", threads=2,
                           iterations=True)
    assert [b for b, _ in deep.iterations] == list(range(deep.iterations[0][0], 28, 2))
    assert sum(n for _, n in deep.iterations) == deep.nodes
    assert tessarion.solve(TWENTY).iterations is None
    assert tessarion.solve(GOAL_LOWER_RIGHT, iterations=True).iterations == []


@pytest.mark.parametrize(
    "dtype, value, message",
    [
        # Each value is judged as the caller gave it, never narrowed first.
        (np.int64, 257, "row 1: number 257 is outside 0 to 15"),
        (np.int64, 256, "row 1: number 256 is outside 0 to 15"),
        (np.int32, -256, "row 1: .*-256"),
        (np.int16, -1, "row 1: .*-1"),
        (np.uint64, 2**64 - 1, "row 1: number 18446744073709551615 is outside 0 to 15"),
        (np.uint64, 2**63, "row 1: number 9223372036854775808 is outside 0 to 15"),
        (np.int8, -1, r"row 1: number -1 is outside 0 to 15 \(entry 15\)"),
        # Values, whatever the byte order.
        (np.dtype(">i4"), 17, "row 1: number 17 is outside 0 to 15"),
        (np.uint8, 255, "row 1: number 255 is outside 0 to 15"),
    ],
)
def test_solve_many_checks_values_in_the_callers_dtype(dtype, value, message):
    positions = np.array([GOAL_LOWER_RIGHT, GOAL_LOWER_RIGHT], dtype=dtype)
    positions[1, 14] = value
    with pytest.raises(ValueError, match=message):
        tessarion.solve_many(positions)


@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.complex128, np.bool_, object])
def test_solve_many_refuses_arrays_that_are_not_of_integers(dtype):
    positions = np.array([GOAL_LOWER_RIGHT], dtype=dtype)
    with pytest.raises(TypeError, match="positions must be an array of integers"):
        tessarion.solve_many(positions)
    with pytest.raises(TypeError):
        tessarion.readout_many(positions, "wd")


def test_solve_many_takes_every_integer_dtype_and_grids():
    boards = np.array([TWENTY.split(), TWENTY_SIX.split(",")], dtype=np.int64)
    expected = tessarion.solve_many(boards.astype(np.uint8), jobs=1).lengths.tolist()
    for dtype in (np.int8, np.uint16, np.int32, np.uint64):
        assert tessarion.solve_many(boards.astype(dtype), jobs=1).lengths.tolist() == expected
    assert tessarion.solve_many(boards.reshape(2, 4, 4), jobs=1).lengths.tolist() == expected
    for order in (">i4", "<u2", ">u8"):
        assert tessarion.solve_many(boards.astype(order), jobs=1).lengths.tolist() == expected
    # 16 is the blank, as the tool reads it.
    sixteen = boards.copy()
    sixteen[sixteen == 0] = 16
    assert tessarion.solve_many(sixteen, jobs=1).lengths.tolist() == expected
    # A view that is not contiguous is read as it is.
    assert tessarion.solve_many(np.repeat(boards, 2, axis=0)[::2], jobs=1).lengths.tolist() == \
        expected


def test_solve_many_gives_outcomes_moves_and_every_solution():
    boards = [TWENTY, "2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 0",
              "1 2 3 4 5 6 7 8 9 10 0 12 13 14 11 15", " ".join(map(str, GOAL_LOWER_RIGHT))]
    positions = np.array([b.split() for b in boards], dtype=np.uint8)
    plain = tessarion.solve_many(positions, jobs=2)
    assert plain.moves is None and plain.solutions is None
    assert [tessarion.OUTCOMES[o] for o in plain.outcomes] == [
        "solved", "unsolvable", "solved", "solved"]
    assert plain.solution_counts.tolist() == [1, 0, 1, 1]

    batch = tessarion.solve_many(positions, jobs=2, moves=True, all_solutions=True)
    one_by_one = [tessarion.solve(b, all_solutions=True) for b in boards]
    assert batch.lengths.tolist() == [r.length for r in one_by_one]
    assert batch.solution_counts.tolist() == [len(r.solutions) if r.solvable else 0
                                              for r in one_by_one]
    assert batch.moves.dtype == np.uint8
    assert batch.moves.shape == (4, max(r.length for r in one_by_one))
    for i, r in enumerate(one_by_one):
        assert batch.moves[i, :max(r.length, 0)].tolist() == r.moves
        assert not batch.moves[i, max(r.length, 0):].any()
        assert batch.solutions[i].tolist() == (r.solutions if r.solvable else [])
    # Two solutions of one position, in the order found.
    two = tessarion.solve_many([[int(n) for n in TWENTY_SIX.split(",")]] * 2, goal="upper-left",
                               moves=True, all_solutions=True)
    assert two.solution_counts.tolist() == [2, 2]
    assert two.solutions[1].tolist() == tessarion.solve(
        TWENTY_SIX, goal="upper-left", all_solutions=True).solutions


def test_results_survive_pickling_and_copying_by_every_protocol():
    import copy
    import pickle

    solution = tessarion.solve(TWENTY_SIX, goal="upper-left", all_solutions=True,
                               iterations=True)
    batch = tessarion.solve_many(tessarion.random_positions(5, 3, moves=30), moves=True,
                                 all_solutions=True)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        again = pickle.loads(pickle.dumps(solution, protocol))
        assert type(again) is tessarion.Solution and again == solution
        assert (again.nanoseconds, again.iterations) == (solution.nanoseconds,
                                                         solution.iterations)
        twice = pickle.loads(pickle.dumps(batch, protocol))
        for name in ("lengths", "nodes", "expanded", "nanoseconds", "milliseconds", "outcomes",
                     "solution_counts", "moves"):
            assert (getattr(twice, name) == getattr(batch, name)).all()
            assert getattr(twice, name).dtype == getattr(batch, name).dtype
        assert [s.tolist() for s in twice.solutions] == [s.tolist() for s in batch.solutions]
    assert copy.deepcopy(solution) == solution
    assert (copy.copy(batch).lengths == batch.lengths).all()
    # States pickled before the count of expanded nodes still load, without it.
    old = tessarion.Solution._from_state(solution._state()[:5])
    assert (old.nodes, old.expanded) == (solution.nodes, None)
    old_batch = tessarion.Batch._from_state(batch._state()[:7])
    assert old_batch.expanded is None and (old_batch.lengths == batch.lengths).all()


def test_expanded_nodes_are_those_whose_moves_were_tried():
    # The 20-move position with the walking distance: the start of the
    # iterations 18 and 20 and each generated position with moves left,
    # less the goal leaf and what the iteration 20 entered after it.
    one = tessarion.solve(TWENTY, threads=1, iterations=True)
    assert 0 < one.expanded <= one.nodes + len(one.iterations)
    for threads in (2, 4):
        assert tessarion.solve(TWENTY_SIX, goal="upper-left", heuristic="manhattan",
                               threads=threads).expanded == tessarion.solve(
            TWENTY_SIX, goal="upper-left", heuristic="manhattan", threads=1).expanded
    assert tessarion.solve(GOAL_LOWER_RIGHT).expanded == 0
    assert tessarion.solve([2, 1] + list(range(3, 16)) + [0]).expanded == 0


# States that no solve makes: each is refused with ValueError, by unpickling
# and by __setstate__ alike.
BAD_SOLUTION_STATES = {
    "outcome 200": (200, [[1]], 1, 0, None),
    "tables changed": (4, [], 0, 0, None),
    "solved without a solution": (0, [], 5, 0, None),
    "solutions of two lengths": (0, [[1, 2, 3], [1, 2]], 5, 0, None),
    "moves outside 1 to 15": (0, [[99, -5]], 5, 0, None),
    "unsolvable with moves": (1, [[1]], 0, 0, None),
    "unsolvable with nodes": (1, [], 7, 0, None),
    "negative time": (0, [[1]], 1, -1, None),
    "iterations not adding up": (0, [[1]], 10, 0, [(1, 3)]),
    "not a tuple": [0, [[1]], 1, 0, None],
    "too short": (0, [[1]]),
}


@pytest.mark.parametrize("state", BAD_SOLUTION_STATES.values(), ids=BAD_SOLUTION_STATES.keys())
def test_a_solution_state_that_no_solve_makes_is_refused(state):
    import pickle

    class Forged:
        def __reduce__(self):
            return (tessarion.Solution._from_state, (state,))

    solution = tessarion.solve(TWENTY)
    with pytest.raises(ValueError, match="not the state of a tessarion.Solution"):
        solution.__setstate__(state)
    assert solution.length == 20, "unchanged"
    with pytest.raises(ValueError, match="not the state of a tessarion.Solution"):
        pickle.loads(pickle.dumps(Forged()))


def _batch_parts(**changes):
    parts = dict(lengths=[2, -1], nodes=[5, 0], milliseconds=None, outcomes=[0, 1],
                 solution_counts=[1, 0], moves=[[11, 12], [0, 0]], solutions=None,
                 nanoseconds=[1500, 0])
    parts.update(changes)
    return parts


BAD_BATCHES = {
    "arrays of two lengths": _batch_parts(nodes=[5]),
    "outcome 200": _batch_parts(outcomes=[200, 1]),
    "solved with length -1": _batch_parts(lengths=[-1, -1]),
    "unsolvable with a length": _batch_parts(lengths=[2, 3]),
    "solved without a solution": _batch_parts(solution_counts=[0, 0]),
    "a move outside 1 to 15": _batch_parts(moves=[[11, 99], [0, 0]]),
    "moves past the length": _batch_parts(moves=[[11, 12, 3], [0, 0, 0]]),
    "moves of another shape": _batch_parts(moves=[11, 12]),
    "milliseconds that are not the nanoseconds": _batch_parts(milliseconds=[7, 0]),
    "a length past the cap": _batch_parts(lengths=[200, -1]),
    "lengths that are not whole numbers": _batch_parts(lengths=[2.5, -1]),
    "nodes where nothing was solved": _batch_parts(outcomes=[0, 5], nodes=[5, 3]),
    "solutions without moves": _batch_parts(moves=None, solutions=[[[11, 12]], []]),
}


def test_a_batch_holds_what_its_arrays_say():
    batch = tessarion.Batch(**_batch_parts())
    assert batch.lengths.tolist() == [2, -1] and batch.milliseconds.tolist() == [0, 0]
    assert batch.nanoseconds.tolist() == [1500, 0] and len(batch) == 2
    old = tessarion.Batch([2], [5], [3], [0], [1])
    assert old.nanoseconds.tolist() == [3_000_000], "milliseconds alone, as before"


@pytest.mark.parametrize("parts", BAD_BATCHES.values(), ids=BAD_BATCHES.keys())
def test_a_batch_that_no_solve_makes_is_refused(parts):
    with pytest.raises(ValueError, match="not the state of a tessarion.Batch"):
        tessarion.Batch(**parts)
    if parts["milliseconds"] is not None:
        return  # no part of a pickled state
    batch = tessarion.Batch(**_batch_parts())
    state = (parts["lengths"], parts["nodes"], parts["nanoseconds"], parts["outcomes"],
             parts["solution_counts"], parts["moves"], parts["solutions"])
    with pytest.raises(ValueError, match="not the state of a tessarion.Batch"):
        batch.__setstate__(state)
    assert batch.lengths.tolist() == [2, -1], "unchanged"


def test_objects_made_without_a_solve_raise_on_use():
    with pytest.raises(TypeError, match="made by tessarion.solve"):
        tessarion.Solution()
    bare = tessarion.Solution.__new__(tessarion.Solution)
    for name in ("length", "moves", "nodes", "milliseconds", "outcome"):
        with pytest.raises(ValueError, match="not made by tessarion.solve"):
            getattr(bare, name)
    assert "not made" in repr(bare)
    empty = tessarion.Batch.__new__(tessarion.Batch)
    with pytest.raises(ValueError, match="made neither by solve_many"):
        empty.lengths
    with pytest.raises(ValueError):
        len(empty)


def test_solve_many_tells_its_progress_and_stops_when_the_progress_raises():
    positions = tessarion.random_positions(300, 5, moves=40)
    told = []
    batch = tessarion.solve_many(positions, jobs=2, progress=lambda done, total:
                                 told.append((done, total)))
    assert told[-1] == (300, 300) and told == sorted(told)
    assert all(total == 300 for _, total in told)

    class Enough(Exception):
        pass

    def stop(done, total):
        raise Enough

    with pytest.raises(Enough):
        tessarion.solve_many(positions, jobs=2, progress=stop)
    with pytest.raises(TypeError, match="progress must be a callable"):
        tessarion.solve_many(positions, progress=5)
    assert len(batch) == 300


def test_batch_to_pandas(monkeypatch):
    pandas = pytest.importorskip("pandas")
    batch = tessarion.solve_many([[int(n) for n in TWENTY.split()], GOAL_LOWER_RIGHT,
                                  [2, 1] + GOAL_LOWER_RIGHT[2:]], moves=True)
    frame = batch.to_pandas()
    assert list(frame.columns) == ["length", "nodes", "expanded", "nanoseconds", "milliseconds",
                                   "outcome", "solution_count", "moves"]
    assert frame["length"].tolist() == [20, 0, -1]
    assert frame["outcome"].tolist() == ["solved", "solved", "unsolvable"]
    assert frame["moves"][0] == tuple(TWENTY_MOVES) and frame["moves"][2] == ()
    assert isinstance(frame, pandas.DataFrame)
    monkeypatch.setitem(__import__("sys").modules, "pandas", None)
    with pytest.raises(ImportError, match="python3-pandas"):
        batch.to_pandas()


def test_random_positions_by_moves_are_those_of_the_tool():
    # tessarion-cli random --count 3 --seed 1 --moves 30
    assert tessarion.random_positions(3, 1, moves=30).tolist() == [
        [2, 3, 8, 7, 6, 0, 4, 12, 1, 11, 14, 5, 13, 10, 9, 15],
        [5, 1, 2, 3, 6, 13, 12, 4, 0, 10, 11, 7, 9, 14, 15, 8],
        [5, 2, 7, 8, 9, 0, 4, 1, 13, 6, 3, 11, 14, 15, 10, 12],
    ]
    assert tessarion.random_positions(2, 9, moves=0).tolist() == [GOAL_LOWER_RIGHT] * 2
    walks = tessarion.random_positions(50, 4, moves=12)
    assert (tessarion.solve_many(walks).lengths <= 12).all()


def test_readout_many_agrees_with_readout():
    positions = tessarion.random_positions(300, 5)
    for heuristic in (h for h in tessarion.HEURISTICS if not tessarion.HEURISTIC_TABLES[h]):
        values = tessarion.readout_many(positions, heuristic, jobs=2)
        assert values.dtype == np.int8
        assert values.tolist() == [tessarion.readout(p, heuristic) for p in positions]


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT], jobs=2**40), ValueError,
         "jobs must be from 0 to 256, not 1099511627776"),
        (lambda: tessarion.solve(TWENTY, threads=2**70), ValueError,
         "threads must be from 0 to 64, not 1180591620717411303424"),
        (lambda: tessarion.random_positions(2, 1, moves=-1), ValueError,
         "moves must be from 0 to 1000000, not -1"),
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT], jobs=1.5), TypeError,
         "jobs must be a whole number, not float"),
        # The whole message, a NUL byte (shown escaped) and what follows it.
        (lambda: tessarion.solve("1 2\x003 4"), ValueError, r"'2\\x003' is not a number"),
    ],
)
def test_arguments_out_of_range(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_jobs_0_follows_the_cpu_affinity():
    """With the process held to one core, jobs=0 runs one job: one thread
    that solves, beside the batch's reader and the calling thread (counted
    in /proc while the batch runs)."""
    import os
    import subprocess
    import sys
    import textwrap

    child = textwrap.dedent("""
        import os, threading, tessarion
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        positions = tessarion.random_positions(400, 1, moves=40)
        most, done = 0, threading.Event()
        def count():
            global most
            while not done.is_set():
                most = max(most, len(os.listdir("/proc/self/task")))
        sampler = threading.Thread(target=count)
        sampler.start()
        tessarion.solve_many(positions, "manhattan", jobs=0)
        done.set()
        sampler.join()
        print(most)
    """)
    threads = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                             check=True).stdout
    # The calling thread, the sampler, and at most the batch's reader and its
    # one job (the reader may be done before the sampler looks).
    assert 3 <= int(threads) <= 4
