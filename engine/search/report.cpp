/*
 * Turns goal leaves into reported solutions and decides when a solve has found enough. HandleGoal
 * compares FoundDepth with Bound, has TablesAsChecked confirm the tables before a report, and
 * leaves the path to ReportSolution, which replays it on a board to learn which tile each move
 * shifts.
 */
#include "search/report.h"

#include <vector>

namespace tessarion {

void ReportSolution(SolveSession& session, const Board& board, int a, GoalOrientation goal) {
  // Working board in snake order, with the user's numbers (goal 0) or
  // with the turned and relabelled numbers (goal 1).
  Board w{};
  for (int i = 0; i < 16; ++i) {
    // For the other goal the board is read backwards and tile t becomes 16 - t: a 1 in cell 15
    // turns into a 15 in cell 0. The % 16 keeps the blank at 0.
    if (goal == GoalOrientation::kUpperLeft)
      w[SnakeOrder[i]] = board[i];
    else
      w[SnakeOrder[i]] = static_cast<std::int8_t>((16 - board[15 - i]) % 16);
  }
  std::vector<int> moves(static_cast<std::size_t>(a));
  // MoveStack[a] is the blank's starting cell, so the replay begins at a - 1, where the first move
  // takes it. With a = 3, k = 2 fills moves[0].
  for (int k = a - 1; k >= 0; --k) {
    const int c = session.state.MoveStack[k];
    const int tile = goal == GoalOrientation::kUpperLeft ? w[c] : (16 - w[c]) % 16;
    session.solutionMoves[k] = tile;
    moves[static_cast<std::size_t>(a - 1 - k)] = tile;
    const int z = BlankCell(w);
    w[z] = w[c];
    w[c] = 0;
  }
  EventSink& events = session.Events();
  // The note refers to `moves`, so it is sent before the vector is moved into the result.
  events.Note({.kind = LogKind::kSolution, .moves = moves});
  session.solutionLength = a;
  session.result.solutions.push_back(std::move(moves));
  events.SolutionFound(session.result.solutions.back());
}

bool TablesAsChecked(SolveSession& session) {
  if (session.tablesChanged) return false;
  if (session.tables == nullptr) return true;
  for (TableId id : session.tableIds)
    if (!session.tables->Unchanged(id)) {
      session.tablesChanged = true;
      session.result.changedTable = id;
      session.state.AbortFlag = 1;
      session.Events().Note({LogKind::kTableChangedInSearch, id});
      return false;
    }
  return true;
}

void HandleGoal(SolveSession& session, bool stopAtFirst) {
  SearchStateRecord& s = session.state;
  const SolveRequest& request = *session.request;
  // False only when a shorter solution is known: found at 40 and now at bound 42, the leaf just
  // ends the run.
  const bool reports = s.FoundDepth == 0 || s.FoundDepth >= s.Bound;
  if (reports && !TablesAsChecked(session)) return;
  if (s.FoundDepth == 0) {
    s.StopTime = PerformanceCounter();
    ReportSolution(session, request.board, s.Bound, request.goal);
    s.FoundDepth = static_cast<std::int8_t>(s.Bound);
    if (stopAtFirst) s.FoundFlag = 1;
  } else if (s.FoundDepth < s.Bound) {
    s.StopTime = PerformanceCounter();
    s.FoundFlag = 1;
  } else {
    ReportSolution(session, request.board, s.Bound, request.goal);
    session.Events().Pump();
  }
}

}  // namespace tessarion
