// IDA* iteration with the walking distance.
#pragma once

#include "model/board.h"

namespace tessarion {

// One depth-first iteration to SearchState.Bound from the internal board and
// its mirrored board, with the blank on `blank`, their walking-distance state
// numbers `boardState` and `mirroredState`, `remaining` moves allowed. The
// walking-distance table must be built. Reports through SearchState and
// ReportSolution.
void SearchWalkingDistance(Board board, Board mirrored, int blank, int boardState,
                           int mirroredState, int last, int remaining);

}  // namespace tessarion
