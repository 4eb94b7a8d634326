// The read-outs of one position behind Readout (tessarion/solve.h), each
// on its own; none of them adds the walking distance.
#pragma once

#include "model/snake_board.h"
#include "tessarion/catalogue.h"
#include "tessarion/tables.h"

namespace tessarion {

int ManhattanReadout(const Board& board, GoalOrientation goal);
int WalkingDistanceReadout(const Board& board, GoalOrientation goal);
// The larger sum of the heuristic's tables over the board and its mirror;
// -1 when the tables it reads are not there (a tested table not loaded, or
// any of them without memory).
int PatternReadout(HeuristicKind kind, const Board& board, GoalOrientation goal,
                   const TableSet& tables);

}  // namespace tessarion
