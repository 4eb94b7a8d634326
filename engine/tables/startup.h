// The tables' start-up, their presence and the read-outs of the five lower
// bounds for a position.
#pragma once

#include <cstdint>
#include <vector>

#include "model/board.h"
#include "tables/catalogue.h"

namespace tessarion {

// The entries of a table; nullptr while it is absent (before the start-up,
// or the 7-8 pair after a failed allocation or build).
std::int8_t* PatternTable(TableId id);
// Absent: no memory. Loaded: its first entry is not 0.
bool TableAbsent(TableId id);
bool TableLoaded(TableId id);
// Releases the 7-8 pair; both stay absent for the rest of the process.
void ReleaseLargeTables();

// Allocates every table, seeds the random generator, builds the
// walking-distance table and loads the pattern databases whose files exist
// (the 7-8 pair only when its memory could be had). Runs once; later calls do
// nothing.
void InitialiseTables();
bool TablesInitialised();

// The same start-up without loading any pattern database, for a tool that
// loads only the tables of the heuristic it uses (LoadTablesOf).
void InitialiseTablesWithoutLoading();

// Loads the tables of a heuristic from their files where they are not loaded
// yet (load only: nothing is built). Returns those still not loaded.
std::vector<TableId> LoadTablesOf(HeuristicKind kind);

// Releases every table and forgets the start-up, so that a test can run it
// again under other conditions. Not for use while a search runs.
void ResetTablesForTesting();

// The lower bounds of a position in the window's numbering under the goal
// orientation. The pattern-database read-outs return -1 when their tables
// cannot be used (5-5-5: tables 1-5 and 6-10 tested; 6-3-6: 1-6 and 10-15;
// 7-8: both). None of them adds the walking distance.
int ManhattanReadout(const Board& board, GoalOrientation orientation);
int WalkingDistanceReadout(const Board& board, GoalOrientation orientation);
int Pdb555Readout(const Board& board, GoalOrientation orientation);
int Pdb636Readout(const Board& board, GoalOrientation orientation);
int Pdb78Readout(const Board& board, GoalOrientation orientation);

// The value the window shows beside a heuristic: its read-out above, raised
// to the walking distance for the heuristics that add it, -1 when the
// read-out is -1.
int Readout(HeuristicKind kind, const Board& board, GoalOrientation orientation);

}  // namespace tessarion
