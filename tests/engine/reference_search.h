// Direct versions of the driver and the searches, written the plain way
// (boards copied by value, every heuristic value computed from scratch at
// every child). The engine's searches must match them node for node.
#pragma once

#include "Pruntables.h"

namespace tessarion::testing {

int ReferenceSolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);

}  // namespace tessarion::testing
