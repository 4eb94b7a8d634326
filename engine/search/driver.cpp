#include "search/driver.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host.h"
#include "search/manhattan.h"
#include "search/node_count.h"
#include "search/walking_distance_search.h"
#include "tables/walking_distance.h"

namespace tessarion {

std::uint64_t NextPumpAt = kPumpInterval;

namespace {

void RunIteration(HeuristicKind kind, const Board& internal, const Board& mirrored) {
  const int blank = BlankCell(internal);
  switch (kind) {
    case kManhattan: SearchManhattan(internal, blank, -1, SearchState.Bound); break;
    case kWalkingDistance:
      SearchWalkingDistance(internal, mirrored, blank, WalkingDistanceIndex(internal),
                            WalkingDistanceIndex(mirrored), -1, SearchState.Bound);
      break;
    default: throw std::invalid_argument("heuristic " + std::to_string(kind) + " is not available");
  }
}

void CheckKind(HeuristicKind kind) {
  if (kind == kWalkingDistance && WalkingDistanceTable.Distances == nullptr)
    throw std::invalid_argument("the walking-distance table is not built");
  if (kind != kManhattan && kind != kWalkingDistance)
    throw std::invalid_argument("heuristic " + std::to_string(kind) + " is not available");
}

}  // namespace

int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind) {
  if (!IsPermutation(board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  CheckKind(kind);

  SearchStateRecord& s = SearchState;
  s.FoundFlag = 0;
  s.AbortFlag = 0;
  std::fill(std::begin(s.MoveStack), std::end(s.MoveStack), 0);
  s.FoundDepth = 0;
  s.NodeCount = 0;
  ResetPumpSchedule();

  const Board internal = ToInternalBoard(board, orientation);
  if (InversionParity(internal) == 1) return -1;
  const Board mirrored = MirrorBoard(internal);

  // The first bound has the parity of the blank's snake cell, as every
  // solution has; it does not depend on the heuristic.
  s.Bound = 2 - BlankCell(internal) % 2;
  s.StartTime = PerformanceCounter();
  EngineHost& host = Host();
  do {
    if (s.Bound > BoundCap()) {
      // MoveStack has no room for a longer path: end with what was reported.
      s.StopTime = PerformanceCounter();
      s.FoundFlag = 1;
      return s.FoundDepth > 0 ? s.FoundDepth + 2 : kNoSolutionWithinCap;
    }
    RunIteration(kind, internal, mirrored);
    host.SetSearchDepthText(std::to_string(s.Bound));
    s.Bound += 2;
    host.SetSearchDepthText(std::to_string(s.Bound));
  } while (s.FoundFlag == 0 && s.AbortFlag == 0);
  return s.Bound - 2;
}

}  // namespace tessarion
