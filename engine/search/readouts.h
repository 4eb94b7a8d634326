// The read-outs behind Readout (tessarion/solve.h) and
// ReadoutWithEntriesAsTheyAre (tessarion/table_entries.h): the value of a
// heuristic's bound at the root of a search of the position.
#pragma once

#include "model/snake_board.h"
#include "tessarion/catalogue.h"
#include "tessarion/tables.h"

namespace tessarion {

// Throws std::invalid_argument for a board that is not a permutation of
// 0..15 or a kind that does not exist.
void CheckReadoutArguments(HeuristicKind kind, const Board& board);

// The value of the kind's bound (heuristic_bounds.h) at the board in the
// user's numbering for `goal`: the least number of moves the search starts
// from. Every table of the kind must have memory; memory that holds no
// table reads 0.
int BoundValue(HeuristicKind kind, const Board& board, GoalOrientation goal,
               const TableSet& tables);

}  // namespace tessarion
