#include "search/driver.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host.h"
#include "search/manhattan.h"
#include "search/node_count.h"
#include "search/pattern_search.h"
#include "search/walking_distance_search.h"
#include "tables/indexing.h"
#include "tables/startup.h"
#include "tables/walking_distance.h"

namespace tessarion {

std::uint64_t NextPumpAt = kPumpInterval;

namespace {

// An iteration is shared out among the search threads once the previous one
// has shown that the tree is big enough to pay for it.
std::uint64_t splitNodes = 20'000;

void RunIteration(HeuristicKind kind, const Board& internal, const Board& mirrored, bool split) {
  switch (kind) {
    case kManhattan: RunManhattanIteration(internal, split); break;
    case kWalkingDistance: RunWalkingDistanceIteration(internal, mirrored, split); break;
    default: RunPatternIteration(kind, internal, mirrored, split); break;
  }
}

void CheckKind(HeuristicKind kind) {
  if (kind < kManhattan || kind > kPdb78)
    throw std::invalid_argument("heuristic " + std::to_string(kind) + " does not exist");
  if (kind != kManhattan && WalkingDistanceTable.Distances == nullptr)
    throw std::invalid_argument("the walking-distance table is not built");
  for (TableId id : TablesOf(kind))
    if (TableAbsent(id))
      throw std::invalid_argument("the tables of heuristic " + std::to_string(kind) +
                                  " are not there");
}

}  // namespace

void SetSplitThresholdForTesting(std::uint64_t nodes) { splitNodes = nodes; }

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
  std::uint64_t lastIterationNodes = 0;
  do {
    if (s.Bound > BoundCap()) {
      // MoveStack has no room for a longer path: end with what was reported.
      s.StopTime = PerformanceCounter();
      s.FoundFlag = 1;
      return s.FoundDepth > 0 ? s.FoundDepth + 2 : kNoSolutionWithinCap;
    }
    const std::uint64_t before = s.NodeCount;
    RunIteration(kind, internal, mirrored, lastIterationNodes >= splitNodes);
    lastIterationNodes = s.NodeCount - before;
    host.SetSearchDepthText(std::to_string(s.Bound));
    s.Bound += 2;
    host.SetSearchDepthText(std::to_string(s.Bound));
  } while (s.FoundFlag == 0 && s.AbortFlag == 0);
  return s.Bound - 2;
}

}  // namespace tessarion
