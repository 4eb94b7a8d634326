"""Optimal solutions of the 15-puzzle.

tessarion finds the shortest solutions of the 15-puzzle with an IDA* search
under one of these lower bounds (HEURISTICS; HEURISTIC_TABLES gives the
table files of each), the search of the Tessarion window and of
tessarion-cli:

  manhattan   the Manhattan distance
  wd          the walking distance (the default)
  wd555       the walking distance with the 5-5-5 pattern databases
  wd636       the walking distance with the 6-3-6 pattern databases
  pdb78       the 7-8 pattern databases
  mdlc        the Manhattan distance plus linear conflicts

A position is 16 numbers 0 to 15 (0 is the blank) in reading order, rows
from the top: a sequence of 16 ints, 4 rows of 4 (a (4, 4) array), or a
string as tessarion-cli reads it ("1 2 3 4 ..." or "1,2,3,4,..."). The goal
has the blank in the "lower-right" corner (the default) or the "upper-left"
one. A bad position, heuristic or goal raises ValueError with the message
of tessarion-cli.

The pattern-database heuristics read their tables from a Tables object; by
default one of the table folder that tessarion-cli uses, loaded on first use
and kept. Ctrl-C stops a search or a table build and raises
KeyboardInterrupt. A search that cannot give a true result raises
(TablesChanged, NoSolutionWithinCap); "unsolvable" is the only result
without a solution.

  >>> import tessarion
  >>> tessarion.solve("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").length
  20

Batches: solve_many() and readout_many() take an (N, 16) array and use
every core; tessarion.dask spreads a batch over a Dask cluster.
"""

from ._results import (
    Batch,
    NoSolutionWithinCap,
    Solution,
    TablesChanged,
    solve,
    solve_many,
)
from ._tessarion import (
    GOALS,
    HEURISTIC_TABLES,
    HEURISTICS,
    OUTCOMES,
    TableFolder,
    TableOutcome,
    Tables,
    __version__,
    random_positions,
    readout,
    readout_many,
)

__all__ = [
    "GOALS",
    "HEURISTIC_TABLES",
    "HEURISTICS",
    "OUTCOMES",
    "Batch",
    "NoSolutionWithinCap",
    "Solution",
    "TableFolder",
    "TableOutcome",
    "Tables",
    "TablesChanged",
    "__version__",
    "random_positions",
    "readout",
    "readout_many",
    "solve",
    "solve_many",
]

# The classes, exceptions and calls show as tessarion.X, where users find
# them.
for _name in ("Batch", "Solution", "TableFolder", "TableOutcome", "Tables", "TablesChanged",
              "NoSolutionWithinCap", "solve", "solve_many"):
    globals()[_name].__module__ = __name__
del _name
