// Direct versions of the driver and the searches, written the plain way
// (boards copied by value, every heuristic value computed from scratch at
// every child). The engine's searches must match them node for node.
#pragma once

#include "test_session.h"

namespace tessarion::testing {

// Builds the walking-distance table once per test process.
void EnsureWalkingDistanceTable();

int ReferenceSolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);

class RecordingEvents;

// While it lives, the window's solves share `count` search threads of its
// own.
class WindowSearchThreads {
 public:
  explicit WindowSearchThreads(int count);
  ~WindowSearchThreads();
  WindowSearchThreads(const WindowSearchThreads&) = delete;
  WindowSearchThreads& operator=(const WindowSearchThreads&) = delete;

  SearchThreads& Threads() { return threads_; }

 private:
  SearchThreads threads_;
};

// While it lives, every iteration of bound 8 and more is shared out among two
// search threads, however small: the window's solves share Threads().
class SplitEveryIteration : public WindowSearchThreads {
 public:
  SplitEveryIteration();
  ~SplitEveryIteration();
};

// Solves the board with the engine and with the direct search, under the
// window's solution mode set to `mode`, and expects the same
// result, node count and log lines.
void ExpectSameAsDirectSearch(RecordingEvents& host, HeuristicKind kind, const Board& board,
                              GoalOrientation orientation, int mode);

}  // namespace tessarion::testing
