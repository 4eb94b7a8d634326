// The tables' start-up, their presence and the read-outs of the five lower
// bounds for a position.
#pragma once

#include <cstdint>
#include <vector>

#include "model/board.h"

namespace tessarion {

// The eight pattern databases, in the order the start-up allocates them.
enum TableId : int {
  kTable1to5,
  kTable6to10,
  kTable11to15,
  kTable1to6,
  kTable7to9,
  kTable10to15,
  kTable1to7,
  kTable8to15,
  kTableCount
};

struct TableGroup {
  int first;
  int last;
};
inline constexpr TableGroup kTableGroups[kTableCount] = {{1, 5}, {6, 10},  {11, 15}, {1, 6},
                                                         {7, 9}, {10, 15}, {1, 7},   {8, 15}};

// The entries of a table; nullptr while it is absent (before the start-up,
// or the 7-8 pair after a failed allocation or build).
std::int8_t* PatternTable(TableId id);
// Absent: no memory. Loaded: its first entry is not 0.
bool TableAbsent(TableId id);
bool TableLoaded(TableId id);
// Releases the 7-8 pair; both stay absent for the rest of the process.
void ReleaseLargeTables();

// Allocates every table, seeds the random generator, builds the fixed tables
// and the walking-distance table, loads the pattern databases whose files
// exist (the 7-8 pair only when its memory could be had) and clears the node
// counter. Runs once; later calls do nothing.
void InitialiseTables();
bool TablesInitialised();

// The same start-up without loading any pattern database, for a tool that
// loads only the tables of the heuristic it uses (LoadTablesOf).
void InitialiseTablesWithoutLoading();

// The tables a heuristic reads (none for kinds 0 and 1).
std::vector<TableId> TablesOf(int heuristicKind);
// Loads the tables of a heuristic from their files where they are not loaded
// yet (load only: nothing is built). Returns those still not loaded.
std::vector<TableId> LoadTablesOf(int heuristicKind);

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

}  // namespace tessarion
