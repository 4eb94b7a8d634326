// An engine host for tests: records the log and the search-depth texts and
// lets a test choose the selections and react to event pumps.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host.h"
#include "tables/catalogue.h"

namespace tessarion {
// Heuristics by name in test messages.
inline std::ostream& operator<<(std::ostream& out, HeuristicKind kind) {
  return out << Heuristic(kind).name;
}
}  // namespace tessarion

namespace tessarion::testing {

class RecordingHost : public EngineHost {
 public:
  RecordingHost() { SetHost(this); }
  ~RecordingHost() override { SetHost(nullptr); }

  void AppendLog(std::string_view line) override { log.emplace_back(line); }
  void SetSearchDepthText(std::string_view text) override { depthTexts.emplace_back(text); }
  GoalOrientation SelectedOrientation() override { return orientation; }
  int SelectedSolutionMode() override { return solutionMode; }
  Board PositionBeingSolved() override { return position; }
  void ProcessEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowOutOfMemory(std::string_view message) override { memoryMessages.emplace_back(message); }

  GoalOrientation orientation = 1;
  int solutionMode = 0;
  Board position = GoalBoard(1);
  std::vector<std::string> log;
  std::vector<std::string> depthTexts;
  std::vector<std::string> memoryMessages;
  int pumps = 0;
  std::function<void()> onPump;
};

// A board in the window's numbering from 16 numbers in reading order.
Board MakeBoard(std::initializer_list<int> cells);

// Positions whose solutions and node counts are known: 20 moves under
// orientation 1, and 26 moves with two solutions under orientation 0.
inline const Board kTwentyMoveBoard =
    MakeBoard({1, 2, 3, 4, 11, 9, 10, 7, 6, 13, 0, 8, 5, 14, 15, 12});
inline const Board kTwentySixMoveBoard =
    MakeBoard({1, 2, 6, 3, 4, 9, 7, 5, 12, 14, 8, 15, 13, 10, 11, 0});

}  // namespace tessarion::testing

namespace tessarion::testing {

// The goal board of `orientation` after `moves` random moves of the blank
// (window numbering), never undoing the previous move.
Board RandomWalkBoard(GoalOrientation orientation, int moves, std::uint32_t seed);

// Builds the walking-distance table once per test process.
void EnsureWalkingDistanceTable();

// Plays `SolutionMoves` from entry SolutionLength - 1 down to 0 on the board
// (window numbering), each tile sliding into the blank beside it. Returns
// false when a tile has no blank beside it.
bool PlaySolution(Board& board);

}  // namespace tessarion::testing
