// The state of a solve: the search state that the driver, the searches and
// the solution report share, the last solution, the request it works on and
// the events it sends, and what it found, as data. Every solve has a session
// of its own (Solve makes one per call).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "tessarion/solve.h"

namespace tessarion {

class SearchThreads;

inline constexpr int kMoveStackSize = kBoundCap + 1;

struct SearchStateRecord {
  // Nodes entered below the root, summed over all iterations of a solve.
  std::uint64_t NodeCount = 0;
  // Nodes whose moves were tried, summed over the iterations that entered a
  // node (SolveResult::expanded); IterationExpanded, those of the iteration
  // that ran last.
  std::uint64_t ExpandedCount = 0;
  std::uint64_t IterationExpanded = 0;
  // 1 once the solutions of this solve are found.
  std::int32_t FoundFlag = 0;
  // 1 when the solve must stop: set from the request's control at the
  // walks' regular checks, or when a table changed; read by every thread.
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
  SolveSession() = default;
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
  // The tables the heuristic reads.
  std::span<const TableId> tableIds;

  EventSink& Events() const { return events ? *events : NoEvents(); }

  // The solution mode now: the control's when there is one.
  SolutionMode Mode() const {
    return request->control ? request->control->solutions.load(std::memory_order_relaxed)
                            : request->solutions;
  }
  // Whether a look (the table set's watcher, another thread's) has found a
  // table of this solve changed: an atomic read per table, from any thread.
  bool TableChangeSeen() const {
    for (TableId id : tableIds)
      if (tables->HoldingOf(id) == TableHolding::kChanged) return true;
    return false;
  }
  // Whether the solve must stop; passes the control's abort on to AbortFlag.
  bool CheckAbort() {
    const SolveControl* control = request->control;
    if (control && (control->abort.load(std::memory_order_relaxed) ||
                    (control->alsoAbort && control->alsoAbort->load(std::memory_order_relaxed))))
      state.AbortFlag.store(1, std::memory_order_relaxed);
    return state.AbortFlag.load(std::memory_order_relaxed) != 0;
  }
};

// A high-resolution counter and its ticks per second.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

}  // namespace tessarion
