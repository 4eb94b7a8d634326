// The window's tables: the default table set, its start-up, the presence of
// its tables and the read-outs of the five lower bounds for a position.
#pragma once

#include <cstdint>

#include "model/board.h"
#include "tables/catalogue.h"
#include "tessarion/tables.h"

namespace tessarion {

// The table set of the window's operations (SolveBoard, the load-or-build
// operations, the read-outs below); its folder is the working folder until
// SetDefaultTableFolder.
TableSet& DefaultTables();
// The default set's folder from now on; its tables stay as they are.
void SetDefaultTableFolder(TableFolder folder);

// The entries of a default table, to be written by the load-or-build
// operations; nullptr while it has no memory (before the start-up, or the
// 7-8 pair after a failed allocation or build).
std::int8_t* PatternTable(TableId id);
// Absent: no memory. Loaded: its first entry is not 0.
bool TableAbsent(TableId id);
bool TableLoaded(TableId id);
// Releases the 7-8 pair; both stay absent for the rest of the process.
void ReleaseLargeTables();

// Allocates every default table, seeds the random generator, builds the
// walking-distance table and loads the pattern databases whose files exist
// (the 7-8 pair only when its memory could be had). Runs once; later calls
// do nothing.
void InitialiseTables();

// Releases every default table and forgets the start-up, so that a test can
// run it again under other conditions. Not for use while a search runs.
void ResetTablesForTesting();

// The lower bounds of a position in the window's numbering under the goal
// orientation, with the default tables. The pattern-database read-outs
// return -1 when their tables cannot be used (5-5-5: tables 1-5 and 6-10
// tested; 6-3-6: 1-6 and 10-15; 7-8: both). None of them adds the walking
// distance.
int ManhattanReadout(const Board& board, GoalOrientation orientation);
int WalkingDistanceReadout(const Board& board, GoalOrientation orientation);
int Pdb555Readout(const Board& board, GoalOrientation orientation);
int Pdb636Readout(const Board& board, GoalOrientation orientation);
int Pdb78Readout(const Board& board, GoalOrientation orientation);

// The value the window shows beside a heuristic (Readout of tessarion/solve.h
// with the default tables).
int Readout(HeuristicKind kind, const Board& board, GoalOrientation orientation);

}  // namespace tessarion
