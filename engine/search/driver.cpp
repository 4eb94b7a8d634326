#include "search/driver.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "host.h"
#include "search/iterations.h"
#include "search/parallel_iteration.h"
#include "search/report.h"
#include "tables/startup.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

// An iteration is shared out among the search threads once the previous one
// has shown that the tree is big enough to pay for it.
std::atomic<std::uint64_t> splitNodes{20'000};

void RunIteration(HeuristicKind kind, SolveSession& session, const Board& internal,
                  const Board& mirrored, bool split) {
  switch (kind) {
    case HeuristicKind::kManhattan:
      return RunIterationFor<HeuristicKind::kManhattan>(session, internal, mirrored, split);
    case HeuristicKind::kWalkingDistance:
      return RunIterationFor<HeuristicKind::kWalkingDistance>(session, internal, mirrored, split);
    case HeuristicKind::kWdPdb555:
      return RunIterationFor<HeuristicKind::kWdPdb555>(session, internal, mirrored, split);
    case HeuristicKind::kWdPdb636:
      return RunIterationFor<HeuristicKind::kWdPdb636>(session, internal, mirrored, split);
    case HeuristicKind::kPdb78:
      return RunIterationFor<HeuristicKind::kPdb78>(session, internal, mirrored, split);
  }
}

void CheckKind(HeuristicKind kind) {
  if (!IsHeuristicKind(kind))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(kind)) +
                                " does not exist");
  const HeuristicInfo& h = Heuristic(kind);
  if (h.walkingDistance && WalkingDistanceTable.Distances == nullptr)
    throw std::invalid_argument("the walking-distance table is not built");
  for (TableId id : h.Tables())
    if (TableAbsent(id))
      throw std::invalid_argument("the tables of " + std::string(h.name) + " are not there");
}

// The session's result from its state once the iterations have ended.
void FillResult(SolveSession& session, int returned) {
  const SearchStateRecord& s = session.state;
  SolveResult& r = session.result;
  r.nodes = s.NodeCount;
  if (s.AbortFlag.load() != 0)
    r.outcome = SolveResult::Outcome::kAborted;
  else if (returned == kNoSolutionWithinCap)
    r.outcome = SolveResult::Outcome::kNoSolutionWithinCap;
  else
    r.outcome = SolveResult::Outcome::kSolved;
  r.length = r.solutions.empty() ? -1 : static_cast<int>(r.solutions.front().size());
  if (r.outcome == SolveResult::Outcome::kSolved)
    r.milliseconds = ElapsedMilliseconds(s.StartTime, s.StopTime);
}

}  // namespace

void SetSplitThresholdForTesting(std::uint64_t nodes) { splitNodes = nodes; }

int ShownDepth(int solveResult, int solutionMode) {
  return solveResult == 0 ? 0 : solveResult - 2 * solutionMode;
}

int SolveBoard(SolveSession& session, const Board& board, GoalOrientation orientation,
               HeuristicKind kind) {
  if (!IsPermutation(board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  CheckKind(kind);
  const SolveThreadHold hold;

  SearchStateRecord& s = session.state;
  s.FoundFlag = 0;
  s.AbortFlag = 0;
  std::fill(std::begin(s.MoveStack), std::end(s.MoveStack), 0);
  s.FoundDepth = 0;
  s.NodeCount = 0;
  session.result = SolveResult{};

  const Board internal = ToInternalBoard(board, orientation);
  if (InversionParity(internal) == 1) {
    session.result.outcome = SolveResult::Outcome::kUnsolvable;
    return -1;
  }
  EngineHost& host = HostOf(session);
  s.StartTime = PerformanceCounter();
  if (internal == IdentityBoard()) {
    // The goal itself: a solution of no moves, without a search.
    s.Bound = 0;
    s.StopTime = s.StartTime;
    s.FoundFlag = 1;
    host.SetSearchDepthText("0");
    ReportSolution(session, host.PositionBeingSolved(), 0, host.SelectedOrientation());
    FillResult(session, 0);
    return 0;
  }
  const Board mirrored = MirrorBoard(internal);

  // The first bound has the parity of the blank's snake cell, as every
  // solution has; it does not depend on the heuristic.
  s.Bound = 2 - BlankCell(internal) % 2;
  std::uint64_t lastIterationNodes = 0;
  int returned;
  for (;;) {
    if (s.Bound > BoundCap()) {
      // MoveStack has no room for a longer path: end with what was reported.
      s.StopTime = PerformanceCounter();
      s.FoundFlag = 1;
      returned = s.FoundDepth > 0 ? s.FoundDepth + 2 : kNoSolutionWithinCap;
      break;
    }
    const std::uint64_t before = s.NodeCount;
    RunIteration(kind, session, internal, mirrored, lastIterationNodes >= splitNodes.load());
    lastIterationNodes = s.NodeCount - before;
    host.SetSearchDepthText(std::to_string(s.Bound));
    s.Bound += 2;
    host.SetSearchDepthText(std::to_string(s.Bound));
    if (s.FoundFlag != 0 || s.AbortFlag.load() != 0) {
      returned = s.Bound - 2;
      break;
    }
  }
  FillResult(session, returned);
  return returned;
}

int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind) {
  return SolveBoard(DefaultSession, board, orientation, kind);
}

}  // namespace tessarion
