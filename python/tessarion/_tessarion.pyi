# Types of the compiled module, for type checkers and editors.
import os
import pathlib
from typing import Any, Callable, Literal, Optional, Sequence, SupportsIndex, Union

import numpy as np
import numpy.typing as npt

__version__: str
HEURISTICS: tuple[str, ...]
HEURISTIC_TABLES: dict[str, tuple[str, ...]]
GOALS: tuple[str, ...]
OUTCOMES: tuple[str, ...]
BOUND_CAP: int

Heuristic = Literal["manhattan", "wd", "wd555", "wd636", "pdb78", "mdlc"]
Goal = Literal["lower-right", "upper-left"]
TableSetName = Literal["wd555", "wd636", "pdb78", "all"]
Layout = Literal["private", "shared", "auto"]
# 16 numbers, 4 rows of 4, or the tool's text.
Position = Union[str, Sequence[SupportsIndex], Sequence[Sequence[SupportsIndex]],
                 npt.NDArray[np.integer[Any]]]
# An (N, 16) or (N, 4, 4) array of integers, or nested sequences of them.
Positions = Union[npt.NDArray[np.integer[Any]], Sequence[Sequence[SupportsIndex]]]
Progress = Callable[[str, str, float], object]

class TableFolder:
    @property
    def path(self) -> pathlib.Path: ...
    @property
    def source(self) -> str: ...
    def __fspath__(self) -> str: ...

class TableOutcome:
    @property
    def name(self) -> str: ...
    @property
    def state(self) -> str: ...
    @property
    def message(self) -> str: ...
    @property
    def file_bytes(self) -> int: ...
    @property
    def built(self) -> bool: ...
    @property
    def saved(self) -> bool: ...
    @property
    def loaded(self) -> bool: ...
    @property
    def holding(self) -> str: ...
    @property
    def ok(self) -> bool: ...

class Tables:
    def __init__(self, folder: Union[str, os.PathLike[str], None] = None,
                 layout: Layout = "private") -> None: ...
    @property
    def folder(self) -> TableFolder: ...
    @property
    def layout(self) -> Layout: ...
    def build(self, set: TableSetName, progress: Optional[Progress] = None) -> list[TableOutcome]: ...
    def load(self, set: TableSetName, progress: Optional[Progress] = None) -> list[TableOutcome]: ...
    def verify(self, set: TableSetName = "all",
               progress: Optional[Progress] = None) -> list[TableOutcome]: ...
    def status(self, set: TableSetName = "all",
               progress: Optional[Progress] = None) -> list[TableOutcome]: ...
    def holding(self) -> dict[str, str]: ...

# The raw calls behind tessarion.solve() and tessarion.solve_many().
def _solve(board: Position, heuristic: str, goal: str, all_solutions: bool,
           tables: Optional[Tables], threads: SupportsIndex,
           iterations: bool) -> tuple[int, list[list[int]], int, int, int,
                                      Optional[list[tuple[int, int]]], str]: ...
def _solve_many(positions: Positions, heuristic: str, goal: str, tables: Optional[Tables],
                jobs: SupportsIndex, moves: bool, all_solutions: bool,
                progress: Optional[Callable[[int, int], object]]
                ) -> tuple[npt.NDArray[np.int32], npt.NDArray[np.uint64], npt.NDArray[np.uint64],
                           npt.NDArray[np.int64],
                           npt.NDArray[np.uint8], npt.NDArray[np.uint32],
                           Optional[npt.NDArray[np.uint8]],
                           Optional[list[npt.NDArray[np.uint8]]], str]: ...
def readout(board: Position, heuristic: Heuristic, goal: Goal = "lower-right",
            tables: Optional[Tables] = None) -> int: ...
def readout_many(positions: Positions, heuristic: Heuristic, goal: Goal = "lower-right",
                 tables: Optional[Tables] = None, jobs: SupportsIndex = 0) -> npt.NDArray[np.int8]: ...
def random_positions(count: SupportsIndex, seed: SupportsIndex, goal: Goal = "lower-right",
                     moves: Optional[SupportsIndex] = None) -> npt.NDArray[np.uint8]: ...
