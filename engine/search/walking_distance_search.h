// IDA* iteration with the walking distance.
#pragma once

#include <cstdint>

#include "model/board.h"

namespace tessarion {

// One depth-first iteration to SearchState.Bound from the internal board and
// its mirrored board, with the blank on `blank`, their walking-distance state
// numbers `boardState` and `mirroredState`, `remaining` moves allowed. The
// walking-distance table must be built. Reports through SearchState and
// ReportSolution.
void SearchWalkingDistance(Board board, Board mirrored, int blank, int boardState,
                           int mirroredState, int last, int remaining);

// The iteration to SearchState.Bound from the internal start board and its
// mirrored board, on all search threads when `split`.
void RunWalkingDistanceIteration(const Board& internal, const Board& mirrored, bool split);

// The search as the parallel iteration sees it.
struct WalkingDistanceSearch {
  struct Item {
    Board board;
    std::int8_t blank;
    std::int8_t last;
    int remaining;
    int state;
    int mirroredState;
  };
  template <class Policy>
  static void Run(const Item& item);
};

}  // namespace tessarion
