// The public entry points of include/tessarion/solve.h: a solve, its
// outcome's words, the read-outs and the version.
#include "tessarion/solve.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "search/driver.h"
#include "search/readouts.h"
#include "search/search_threads.h"

namespace tessarion {

SolveResult Solve(const SolveRequest& request, const TableSet& tables, EventSink& events) {
  // The kind is tested first so that Ready and Heuristic are asked only about kinds that exist; an
  // unknown kind passes on to SolveBoard.
  if (IsHeuristicKind(request.heuristic) && !tables.Ready(request.heuristic))
    throw std::invalid_argument("the " + std::string(Heuristic(request.heuristic).name) +
                                " tables are not loaded");
  const auto session = std::make_unique<SolveSession>();
  session->threads = SearchThreadShareAccess::Of(request.threadShare);
  SolveBoard(*session, request, tables, events);
  // A member is not moved implicitly on return; without std::move every solution would be copied
  // before the session is destroyed.
  return std::move(session->result);
}

SolveResult Solve(const SolveRequest& request, EventSink& events) {
  // Built on the first call and shared by later ones; the language makes this initialization safe
  // between threads.
  static const TableSet none{TableFolder{}};
  return Solve(request, none, events);
}

std::string_view OutcomeName(SolveResult::Outcome outcome) {
  switch (outcome) {
    case SolveResult::Outcome::kSolved: return "solved";
    case SolveResult::Outcome::kUnsolvable: return "unsolvable";
    case SolveResult::Outcome::kAborted: return "aborted";
    case SolveResult::Outcome::kNoSolutionWithinCap: return "no solution within the bound cap";
    case SolveResult::Outcome::kTablesChanged: return "tables changed";
  }
  // Reached only by a value that has no case above.
  return "";
}

int Readout(HeuristicKind kind, const Board& board, GoalOrientation goal, const TableSet& tables) {
  // Checked before the tables, so a bad board or kind throws even when the tables are not ready
  // and -1 would be the answer.
  CheckReadoutArguments(kind, board);
  if (!tables.Ready(kind)) return -1;
  return BoundValue(kind, board, goal, tables);
}

const char* Version() { return TESSARION_VERSION; }

}  // namespace tessarion
