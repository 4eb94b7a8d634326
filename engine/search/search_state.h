// The state of a solve: the search state that the driver, the searches, the
// solution report and the window share, the last solution, and what the solve
// found, as data.
//
// The window solves in the one process-wide session, whose records carry the
// names `SearchState`, `SolutionMoves` and `SolutionLength`. The command-line
// tool solves several positions side by side, each in a session of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tables/catalogue.h"

namespace tessarion {

class EngineHost;

inline constexpr int kMoveStackSize = 84;

struct SearchStateRecord {
  // Nodes entered below the root, summed over all iterations of a solve.
  std::uint64_t NodeCount = 0;
  // 1 once the solutions of this solve are found.
  std::int32_t FoundFlag = 0;
  // 1 when the user asked to stop; may be set from another thread or a
  // signal handler.
  std::atomic<std::int32_t> AbortFlag{0};
  // Move limit of the iteration in progress.
  std::int32_t Bound = 0;
  // Snake cells of the blank along the current path: entry `remaining`
  // holds the cell a node with that many moves left leaves.
  std::int8_t MoveStack[kMoveStackSize] = {};
  // Bound of the first reported solution, 0 before it.
  std::int8_t FoundDepth = 0;
  // Counter readings when the iterations began and when the search ended.
  std::int64_t StartTime = 0;
  std::int64_t StopTime = 0;
};

// What a solve found.
struct SolveResult {
  enum class Outcome {
    kSolved,               // the solutions are found
    kUnsolvable,           // the goal cannot be reached; nothing was searched
    kAborted,              // stopped by the abort flag
    kNoSolutionWithinCap,  // the bound cap ended a run that had found nothing
  };
  Outcome outcome = Outcome::kSolved;
  // Moves of the solutions found; -1 when none was found.
  int length = -1;
  // Every reported solution in the order of the reports: the tiles in the
  // user's numbering, in the order of play.
  std::vector<std::vector<int>> solutions;
  // Nodes entered, and the milliseconds from the start of the iterations to
  // the end of the search (0 unless solved).
  std::uint64_t nodes = 0;
  std::int64_t milliseconds = 0;
};

// One solve's records and the host it reports to.
struct SolveSession {
  // `reportTo`: the host of this session's solves; nullptr means the
  // process's host (Host()) at the time of the solve.
  constexpr explicit SolveSession(EngineHost* reportTo = nullptr) : host(reportTo) {}
  SolveSession(const SolveSession&) = delete;
  SolveSession& operator=(const SolveSession&) = delete;

  SearchStateRecord state;
  // Tiles of the last reported solution in the user's numbering, the first
  // move in entry solutionLength - 1 and the last in entry 0.
  std::int32_t solutionMoves[kMoveStackSize] = {};
  std::int32_t solutionLength = 0;
  SolveResult result;
  EngineHost* host;
};

// The host a session's solve reports to.
EngineHost& HostOf(const SolveSession& session);

// The window's session and the names of its records.
extern SolveSession DefaultSession;
inline SearchStateRecord& SearchState = DefaultSession.state;
inline std::int32_t (&SolutionMoves)[kMoveStackSize] = DefaultSession.solutionMoves;
inline std::int32_t& SolutionLength = DefaultSession.solutionLength;

// The largest bound a solve may run; 83, the last index of MoveStack.
// Tests may lower it.
int BoundCap();
void SetBoundCap(int cap);

// A high-resolution counter and its ticks per second.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

// Whole milliseconds between two counter readings, truncated.
std::int64_t ElapsedMilliseconds(std::int64_t start, std::int64_t stop);

}  // namespace tessarion
