#include "search/report.h"

#include "host.h"
#include "search/search_state.h"

namespace tessarion {

const std::string& DashLine() {
  static const std::string line(170, '-');
  return line;
}

void ReportSolution(const Board& board, int a, GoalOrientation orientation) {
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
  for (int k = a - 1; k >= 0; --k) {
    const int c = SearchState.MoveStack[k];
    const int tile = orientation == 0 ? w[c] : (16 - w[c]) % 16;
    SolutionMoves[k] = tile;
    text += std::to_string(tile);
    text += " | ";
    const int z = BlankCell(w);
    w[z] = w[c];
    w[c] = 0;
  }
  EngineHost& host = Host();
  host.AppendLog(DashLine());
  host.AppendLog(a == 1 ? std::string("1 move:") : std::to_string(a) + " moves:");
  host.AppendLog("| " + text);
  SolutionLength = a;
}

void HandleGoalLeaf(int blank) {
  SearchState.MoveStack[0] = static_cast<std::int8_t>(blank);
  HandleGoal(Host().SelectedSolutionMode() == 0);
}

void HandleGoal(bool stopAtFirst) {
  SearchStateRecord& s = SearchState;
  EngineHost& host = Host();
  if (s.FoundDepth == 0) {
    s.StopTime = PerformanceCounter();
    ReportSolution(host.PositionBeingSolved(), s.Bound, host.SelectedOrientation());
    s.FoundDepth = static_cast<std::int8_t>(s.Bound);
    if (stopAtFirst) s.FoundFlag = 1;
  } else if (s.FoundDepth < s.Bound) {
    s.StopTime = PerformanceCounter();
    s.FoundFlag = 1;
  } else {
    ReportSolution(host.PositionBeingSolved(), s.Bound, host.SelectedOrientation());
    host.ProcessEvents();
  }
}

}  // namespace tessarion
