// The process-wide state of a solve, shared by the driver, the searches, the
// solution report and the window.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessarion {

// The lower bound used by a solve, in the order of the window's list.
enum HeuristicKind : int {
  kManhattan = 0,
  kWalkingDistance = 1,
  kWdPdb555 = 2,
  kWdPdb636 = 3,
  kPdb78 = 4,
};
inline constexpr int kHeuristicKindCount = 5;

inline constexpr int kMoveStackSize = 84;

struct SearchStateRecord {
  // Nodes entered below the root, summed over all iterations of a solve.
  std::uint64_t NodeCount = 0;
  // 1 once the solutions of this solve are found.
  std::int32_t FoundFlag = 0;
  // 1 when the user asked to stop; may be set from a signal handler.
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

extern SearchStateRecord SearchState;

// Tiles of the last reported solution in the user's numbering, the first
// move in entry SolutionLength - 1 and the last in entry 0.
extern std::int32_t SolutionMoves[kMoveStackSize];
extern std::int32_t SolutionLength;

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
