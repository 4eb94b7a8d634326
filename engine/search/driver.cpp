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

void RunIteration(HeuristicKind kind, const Board& internal, const Board& mirrored) {
  const int blank = BlankCell(internal);
  switch (kind) {
    case kManhattan: SearchManhattan(internal, blank, -1, SearchState.Bound); break;
    case kWalkingDistance:
      SearchWalkingDistance(internal, mirrored, blank, WalkingDistanceIndex(internal),
                            WalkingDistanceIndex(mirrored), -1, SearchState.Bound);
      break;
    case kWdPdb555:
      SearchWdPdb555(internal, mirrored, blank, WalkingDistanceIndex(internal),
                     WalkingDistanceIndex(mirrored), RankGroup(internal, 1, 5),
                     RankGroup(internal, 6, 10), RankGroup(internal, 11, 15),
                     RankGroup(mirrored, 1, 5), RankGroup(mirrored, 6, 10),
                     RankGroup(mirrored, 11, 15), -1, SearchState.Bound);
      break;
    case kWdPdb636:
      SearchWdPdb636(internal, mirrored, blank, WalkingDistanceIndex(internal),
                     WalkingDistanceIndex(mirrored), RankGroup(internal, 1, 6),
                     RankGroup(internal, 7, 9), RankGroup(internal, 10, 15),
                     RankGroup(mirrored, 1, 6), RankGroup(mirrored, 7, 9),
                     RankGroup(mirrored, 10, 15), -1, SearchState.Bound);
      break;
    case kPdb78:
      SearchPdb78(internal, mirrored, blank, RankGroup(internal, 1, 7), RankGroup(internal, 8, 15),
                  RankGroup(mirrored, 1, 7), RankGroup(mirrored, 8, 15), -1, SearchState.Bound);
      break;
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
