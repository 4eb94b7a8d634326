// The state of a solve: the search state that the driver, the searches and
// the solution report share, the last solution, the request it works on and
// the events it sends, and what it found, as data.
//
// The window solves in the one process-wide session, whose records carry the
// names `SearchState`, `SolutionMoves` and `SolutionLength`; every other
// caller solves in a session of its own (Solve makes one per call).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "tessarion/solve.h"

namespace tessarion {

class SearchThreads;

inline constexpr int kMoveStackSize = kLongestSolution + 1;

struct SearchStateRecord {
  // Nodes entered below the root, summed over all iterations of a solve.
  std::uint64_t NodeCount = 0;
  // 1 once the solutions of this solve are found.
  std::int32_t FoundFlag = 0;
  // 1 when the solve must stop: set by the window, or from the request's
  // control at the walks' regular checks; read by every thread.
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

// One solve's records, and what it works on while it runs.
struct SolveSession {
#if defined(__EMSCRIPTEN__)
  // The libc++ of emscripten (the page, web/) has no constexpr std::vector.
  SolveSession() = default;
#else
  constexpr SolveSession() = default;
#endif
  SolveSession(const SolveSession&) = delete;
  SolveSession& operator=(const SolveSession&) = delete;

  SearchStateRecord state;
  // Tiles of the last reported solution in the user's numbering, the first
  // move in entry solutionLength - 1 and the last in entry 0.
  std::int32_t solutionMoves[kMoveStackSize] = {};
  std::int32_t solutionLength = 0;
  SolveResult result;
  // Set when a shared table's file changed under the search.
  bool tablesChanged = false;
  // The search threads this session's solves share with other solves; when
  // none are given, a solve has threads of its own (SolveThreadHold).
  SearchThreads* threads = nullptr;

  // Set by the driver for the time of a solve.
  const SolveRequest* request = nullptr;
  const TableSet* tables = nullptr;
  EventSink* events = nullptr;

  EventSink& Events() const { return events ? *events : NoEvents(); }

  // The solution mode now: the control's when there is one.
  SolutionMode Mode() const {
    return request->control ? request->control->solutions.load(std::memory_order_relaxed)
                            : request->solutions;
  }
  // Whether the solve must stop; passes the control's abort on to AbortFlag.
  bool CheckAbort() {
    if (request->control && request->control->abort.load(std::memory_order_relaxed))
      state.AbortFlag.store(1, std::memory_order_relaxed);
    return state.AbortFlag.load(std::memory_order_relaxed) != 0;
  }
};

// The window's session and the names of its records.
extern SolveSession DefaultSession;
inline SearchStateRecord& SearchState = DefaultSession.state;
inline std::int32_t (&SolutionMoves)[kMoveStackSize] = DefaultSession.solutionMoves;
inline std::int32_t& SolutionLength = DefaultSession.solutionLength;

// Where the operations the window calls (SolveBoard, InitialiseTables, the
// load-or-build operations) send their events, and the control of the
// window's solves (its solution mode follows "Compute"). Nothing until the
// window installs its sink.
void SetDefaultEvents(EventSink* events);
EventSink& DefaultEvents();
extern SolveControl DefaultControl;

// The largest bound a solve may run: kLongestSolution, the last index of
// MoveStack. Tests may lower it.
int BoundCap();
void SetBoundCap(int cap);

// A high-resolution counter and its ticks per second.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

// Whole milliseconds between two counter readings, truncated.
std::int64_t ElapsedMilliseconds(std::int64_t start, std::int64_t stop);

}  // namespace tessarion
