// Direct versions of the driver and the searches, written the plain way
// (boards copied by value, every heuristic value computed from scratch at
// every child). The engine's searches must match them node for node.
#pragma once

#include "test_session.h"

namespace tessarion::testing {

int ReferenceSolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);

class RecordingEvents;

// While it lives, the test session's solves share `count` search threads
// of its own.
class SessionSearchThreads {
 public:
  explicit SessionSearchThreads(int count);
  ~SessionSearchThreads();
  SessionSearchThreads(const SessionSearchThreads&) = delete;
  SessionSearchThreads& operator=(const SessionSearchThreads&) = delete;

  SearchThreads& Threads() { return threads_; }

 private:
  SearchThreads threads_;
};

// While it lives, every iteration of bound 8 and more is shared out among two
// search threads, however small: the test session's solves share Threads().
class SplitEveryIteration : public SessionSearchThreads {
 public:
  SplitEveryIteration();
};

// Solves the board with the engine and with the direct search, under the
// window's solution mode set to `mode`, and expects the same
// result, node counts (generated and expanded) and log lines.
void ExpectSameAsDirectSearch(RecordingEvents& host, HeuristicKind kind, const Board& board,
                              GoalOrientation orientation, int mode);

}  // namespace tessarion::testing
