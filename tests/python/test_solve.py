"""Solves, read-outs and random positions of the module, against the results
of tessarion-cli; the heuristics here read no tables."""

import numpy as np
import pytest

import tessarion

TWENTY = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"
TWENTY_MOVES = [15, 14, 13, 9, 11, 6, 5, 13, 14, 15, 10, 11, 6, 5, 9, 10, 11, 7, 8, 12]
TWENTY_SIX = "1,2,6,3,4,9,7,5,12,14,8,15,13,10,11,0"
GOAL_LOWER_RIGHT = list(range(1, 16)) + [0]


@pytest.mark.parametrize(
    "board, options, length, nodes, solutions",
    [
        (TWENTY, {}, 20, 108, 1),
        (TWENTY, {"heuristic": "manhattan"}, 20, 262, 1),
        ([int(n) for n in TWENTY.split()], {"threads": 1}, 20, 108, 1),
        (np.array(TWENTY.split(), dtype=np.int64), {"threads": 2}, 20, 108, 1),
        (TWENTY_SIX, {"goal": "upper-left", "all_solutions": True}, 26, 4527, 2),
        (GOAL_LOWER_RIGHT, {}, 0, 0, 1),
    ],
)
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
    assert batch.lengths[2] == -1
    assert len(tessarion.solve_many(np.zeros((0, 16), dtype=np.uint8))) == 0


def test_readout_of_the_heuristics_without_tables():
    assert tessarion.readout(TWENTY, "manhattan") == 16
    assert tessarion.readout(TWENTY, "wd") == 18
    assert tessarion.readout(GOAL_LOWER_RIGHT, "wd") == 0


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: tessarion.solve("1 2 3"), "expected 16 numbers, got 3"),
        (lambda: tessarion.solve([1] * 16), r"number 1 appears twice \(entries 1 and 2\)"),
        (lambda: tessarion.solve("1 2 x"), "'x' is not a number"),
        (lambda: tessarion.solve(list(range(15)) + [17]), "number 17 is outside 0 to 15"),
        (lambda: tessarion.solve(TWENTY, heuristic="pdb"),
         "heuristic must be one of manhattan, wd, wd555, wd636, pdb78, not 'pdb'"),
        (lambda: tessarion.solve(TWENTY, goal="center"),
         "goal must be lower-right or upper-left, not 'center'"),
        (lambda: tessarion.solve(TWENTY, threads=-1), "threads must be from 0 to 64, not -1"),
        (lambda: tessarion.readout("", "wd"), "expected 16 numbers, got 0"),
        (lambda: tessarion.solve_many(np.zeros((3, 15))),
         r"positions must be an array of shape \(N, 16\), not \(3, 15\)"),
        (lambda: tessarion.solve_many(np.arange(16)),
         r"positions must be an array of shape \(N, 16\), not \(16,\)"),
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT, [0] * 16]),
         r"row 1: number 0 appears twice"),
        (lambda: tessarion.solve_many([GOAL_LOWER_RIGHT], jobs=300),
         "jobs must be from 0 to 256, not 300"),
        (lambda: tessarion.random_positions(1, 2**32), "seed must be from 0 to 4294967295"),
        (lambda: tessarion.random_positions(-1, 1), "count must be 0 or more"),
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
    assert tessarion.HEURISTICS == ("manhattan", "wd", "wd555", "wd636", "pdb78")
    assert "lower-right" in tessarion.solve.__doc__
