#include "search/driver.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "search/heuristic_bounds.h"
#include "search/iterations.h"
#include "search/report.h"
#include "search/search_threads.h"
#include "tables/walking_distance.h"
#include "tessarion/table_entries.h"

namespace tessarion {

namespace {

using IterationFunction = void (*)(SolveSession&, const Board&, const Board&, bool);

// The iteration of every heuristic of the catalogue, in its order.
constexpr auto kIterations =
    ForEachKind([]<HeuristicKind kKind>() -> IterationFunction { return &RunIterationFor<kKind>; });

void CheckKind(HeuristicKind kind, const TableSet& tables) {
  if (!IsHeuristicKind(kind))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(kind)) +
                                " does not exist");
  const HeuristicInfo& h = Heuristic(kind);
  // Built before the clock starts, so that the first solve's time is its
  // search alone.
  if (UsesWalkingDistance(kind)) WalkingDistanceTable();
  for (TableId id : h.Tables())
    if (TableEntries(tables, id) == nullptr)
      throw std::invalid_argument("the tables of " + std::string(h.name) + " are not there");
}

// The session's result from its state once the iterations have ended.
void FillResult(SolveSession& session, int returned) {
  const SearchStateRecord& s = session.state;
  SolveResult& r = session.result;
  r.nodes = s.NodeCount;
  r.expanded = s.ExpandedCount;
  // A helper thread that saw a table changed stops the search as an abort
  // does; the look names the table.
  if (s.AbortFlag.load() != 0 && session.TableChangeSeen()) TablesAsChecked(session);
  if (session.tablesChanged)
    r.outcome = SolveResult::Outcome::kTablesChanged;
  else if (s.AbortFlag.load() != 0)
    r.outcome = SolveResult::Outcome::kAborted;
  else if (returned == kNoSolutionWithinCap)
    r.outcome = SolveResult::Outcome::kNoSolutionWithinCap;
  else
    r.outcome = SolveResult::Outcome::kSolved;
  r.length = r.solutions.empty() ? -1 : static_cast<int>(r.solutions.front().size());
  if (r.outcome == SolveResult::Outcome::kSolved) {
    // Whole seconds and the rest apart: the ticks times 10^9 pass 2^63
    // after nine seconds.
    const std::int64_t ticks = s.StopTime - s.StartTime;
    const std::int64_t frequency = PerformanceFrequency();
    r.nanoseconds =
        ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
    r.finalBound = returned;
  }
}

// The iterations of a solve whose records are reset.
int RunIterations(SolveSession& session, const Board& internal) {
  SearchStateRecord& s = session.state;
  EventSink& events = session.Events();
  s.StartTime = PerformanceCounter();
  if (internal == IdentityBoard()) {
    // The goal itself: a solution of no moves, without a search.
    s.Bound = 0;
    s.StopTime = s.StartTime;
    s.FoundFlag = 1;
    ReportSolution(session, session.request->board, 0, session.request->goal);
    return 0;
  }
  const Board mirrored = MirrorBoard(internal);
  const IterationFunction iteration =
      kIterations[static_cast<std::size_t>(session.request->heuristic)];

  // The first bound has the parity of the blank's snake cell, as every
  // solution has; it does not depend on the heuristic.
  s.Bound = 2 - BlankCell(internal) % 2;
  std::uint64_t lastIterationNodes = 0;
  for (;;) {
    if (s.Bound > std::clamp(session.request->boundCap, 1, kBoundCap)) {
      // MoveStack has no room for a longer path: end with what was reported.
      // Finding nothing is a result too, and only as good as the tables.
      s.StopTime = PerformanceCounter();
      s.FoundFlag = 1;
      if (s.FoundDepth == 0) TablesAsChecked(session);
      return s.FoundDepth > 0 ? s.FoundDepth + 2 : kNoSolutionWithinCap;
    }
    const std::uint64_t before = s.NodeCount;
    s.IterationExpanded = 0;
    events.IterationStarted(s.Bound);
    iteration(session, internal, mirrored, lastIterationNodes >= session.threads->SplitNodes());
    lastIterationNodes = s.NodeCount - before;
    // Bounds below the root's lower bound end at the root without a node:
    // they are not told as finished iterations of the search.
    if (lastIterationNodes > 0) {
      s.ExpandedCount += s.IterationExpanded;
      events.IterationFinished(s.Bound, s.NodeCount);
    }
    s.Bound += 2;
    if (s.FoundFlag != 0 || s.AbortFlag.load() != 0) return s.Bound - 2;
  }
}

}  // namespace

int SolveBoard(SolveSession& session, const SolveRequest& request, const TableSet& tables,
               EventSink& events) {
  if (!IsPermutation(request.board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  CheckKind(request.heuristic, tables);
  const SolveThreadHold hold(session.threads);

  SearchStateRecord& s = session.state;
  s.FoundFlag = 0;
  s.AbortFlag = 0;
  std::fill(std::begin(s.MoveStack), std::end(s.MoveStack), 0);
  s.FoundDepth = 0;
  s.NodeCount = 0;
  s.ExpandedCount = 0;
  session.result = SolveResult{};
  session.tablesChanged = false;
  session.request = &request;
  session.tables = &tables;
  session.tableIds = Heuristic(request.heuristic).Tables();
  session.events = &events;
  // The session keeps nothing of the request once the solve has ended.
  struct Detach {
    SolveSession& session;
    ~Detach() {
      session.request = nullptr;
      session.tables = nullptr;
      session.tableIds = {};
      session.events = nullptr;
    }
  } detach{session};
  // An abort asked for before the solve began stops it at once.
  session.CheckAbort();

  const Board internal = ToInternalBoard(request.board, request.goal);
  if (InversionParity(internal) == 1) {
    session.result.outcome = SolveResult::Outcome::kUnsolvable;
    return -1;
  }
  const int returned = RunIterations(session, internal);
  FillResult(session, returned);
  return returned;
}

}  // namespace tessarion
