// The public entry points of include/tessarion/solve.h: a solve, its
// outcome's words, the read-outs and the version.
#include "tessarion/solve.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "search/driver.h"
#include "search/readouts.h"
#include "search/search_threads.h"
#include "tables/catalogue.h"
#include "tables/indexing.h"
#include "tables/walking_distance.h"
#include "tessarion/table_entries.h"

namespace tessarion {

namespace {

// Sum of the group tables at the ranks of one board.
int PatternSum(const Board& internal, std::span<const TableId> ids, const TableSet& tables) {
  int sum = 0;
  for (TableId id : ids) {
    const TileGroup g = GroupOf(id);
    sum += TableEntries(tables, id)[RankGroup(internal, g.first, g.last)];
  }
  return sum;
}

}  // namespace

SolveResult Solve(const SolveRequest& request, const TableSet& tables, EventSink& events) {
  if (IsHeuristicKind(request.heuristic) && !tables.Ready(request.heuristic))
    throw std::invalid_argument("the " + std::string(Heuristic(request.heuristic).name) +
                                " tables are not loaded");
  const auto session = std::make_unique<SolveSession>();
  session->threads = SearchThreadShareAccess::Of(request.threadShare);
  SolveBoard(*session, request, tables, events);
  return std::move(session->result);
}

SolveResult Solve(const SolveRequest& request, EventSink& events) {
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
  return "";
}

int ManhattanReadout(const Board& board, GoalOrientation goal) {
  int sum = 0;
  for (int c = 0; c < 16; ++c) {
    const int t = board[c];
    if (t == 0) continue;
    const int g = goal == GoalOrientation::kUpperLeft ? t : t - 1;
    sum += std::abs(c / 4 - g / 4) + std::abs(c % 4 - g % 4);
  }
  return sum;
}

int WalkingDistanceReadout(const Board& board, GoalOrientation goal) {
  EnsureWalkingDistanceTable();
  return WalkingDistance(ToInternalBoard(board, goal));
}

int PatternReadout(HeuristicKind kind, const Board& board, GoalOrientation goal,
                   const TableSet& tables) {
  const HeuristicInfo& h = Heuristic(kind);
  for (TableId id : h.TestedTables())
    if (!tables.Loaded(id)) return -1;
  for (TableId id : h.Tables())
    if (TableEntries(tables, id) == nullptr) return -1;
  const Board internal = ToInternalBoard(board, goal);
  return std::max(PatternSum(internal, h.Tables(), tables),
                  PatternSum(MirrorBoard(internal), h.Tables(), tables));
}

int Readout(HeuristicKind kind, const Board& board, GoalOrientation goal, const TableSet& tables) {
  if (!IsPermutation(board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  if (!IsHeuristicKind(kind))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(kind)) +
                                " does not exist");
  const HeuristicInfo& h = Heuristic(kind);
  switch (h.readout) {
    case ReadoutRule::kManhattan: return ManhattanReadout(board, goal);
    case ReadoutRule::kWalkingDistance: return WalkingDistanceReadout(board, goal);
    case ReadoutRule::kPatternTables: break;
  }
  const int value = PatternReadout(kind, board, goal, tables);
  if (value == -1 || !h.readoutAtLeastWalkingDistance) return value;
  return std::max(value, WalkingDistanceReadout(board, goal));
}

const char* Version() { return TESSARION_VERSION; }

}  // namespace tessarion
