#include "search/report.h"

#include "host.h"

namespace tessarion {

const std::string& DashLine() {
  static const std::string line(170, '-');
  return line;
}

void ReportSolution(SolveSession& session, const Board& board, int a, GoalOrientation orientation) {
  // Working board in snake order, with the user's numbers (orientation 0) or
  // with the turned and relabelled numbers (orientation 1).
  Board w{};
  for (int i = 0; i < 16; ++i) {
    if (orientation == 0)
      w[SnakeOrder[i]] = board[i];
    else
      w[SnakeOrder[i]] = static_cast<std::int8_t>((16 - board[15 - i]) % 16);
  }
  std::string text;
  std::vector<int> moves(static_cast<std::size_t>(a));
  for (int k = a - 1; k >= 0; --k) {
    const int c = session.state.MoveStack[k];
    const int tile = orientation == 0 ? w[c] : (16 - w[c]) % 16;
    session.solutionMoves[k] = tile;
    moves[static_cast<std::size_t>(a - 1 - k)] = tile;
    text += std::to_string(tile);
    text += " | ";
    const int z = BlankCell(w);
    w[z] = w[c];
    w[c] = 0;
  }
  EngineHost& host = HostOf(session);
  host.AppendLog(DashLine());
  host.AppendLog(a == 1 ? std::string("1 move:") : std::to_string(a) + " moves:");
  host.AppendLog("| " + text);
  session.solutionLength = a;
  session.result.solutions.push_back(std::move(moves));
}

void ReportSolution(const Board& board, int a, GoalOrientation orientation) {
  ReportSolution(DefaultSession, board, a, orientation);
}

void HandleGoal(SolveSession& session, bool stopAtFirst) {
  SearchStateRecord& s = session.state;
  EngineHost& host = HostOf(session);
  if (s.FoundDepth == 0) {
    s.StopTime = PerformanceCounter();
    ReportSolution(session, host.PositionBeingSolved(), s.Bound, host.SelectedOrientation());
    s.FoundDepth = static_cast<std::int8_t>(s.Bound);
    if (stopAtFirst) s.FoundFlag = 1;
  } else if (s.FoundDepth < s.Bound) {
    s.StopTime = PerformanceCounter();
    s.FoundFlag = 1;
  } else {
    ReportSolution(session, host.PositionBeingSolved(), s.Bound, host.SelectedOrientation());
    host.ProcessEvents();
  }
}

}  // namespace tessarion
