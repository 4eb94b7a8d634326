// The Manhattan search: the node counts of known positions and node-for-node
// equality with the direct search.
#include <gtest/gtest.h>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::kOneMove;
using testing::kTwentyMoves;
using testing::kTwentySixMoves;
using testing::kTwoMoves;
using testing::RecordingEvents;

// `result` is what SolveBoard returns, which in all-solutions mode can exceed the solutions'
// length: 28 for the board of 26 moves. `solutions` is how many are reported.
struct SolveCase {
  const char* name;
  Board board;
  int orientation;
  int solutionMode;
  int result;
  std::uint64_t nodes;
  int solutions;
};

// A new host for each case starts with an empty log, so its size is three lines for each solution:
// 6 for the two solutions of the 26-move board.
void ExpectSolve(const SolveCase& c, HeuristicKind kind) {
  SCOPED_TRACE(c.name);
  RecordingEvents host;
  host.SetSolutionMode(c.solutionMode);
  EXPECT_EQ(SolveBoard(c.board, Goal(c.orientation), kind), c.result);
  EXPECT_EQ(SearchState.NodeCount, c.nodes);
  EXPECT_EQ(host.log.size(), 3u * c.solutions);
}

TEST(ManhattanSearch, KnownNodeCounts) {
  const SolveCase cases[] = {
      {"20 moves", kTwentyMoves, 1, 0, 20, 262, 1},
      {"26 moves", kTwentySixMoves, 0, 0, 26, 2132, 1},
      {"26 moves, all solutions", kTwentySixMoves, 0, 1, 28, 10791, 2},
      {"goal position", GoalBoard(kUpperLeft), 0, 0, 0, 0, 1},
      {"goal position, all solutions", GoalBoard(kLowerRight), 1, 1, 0, 0, 1},
      {"two moves", kTwoMoves, 1, 0, 2, 2, 1},
      {"two moves, all solutions", kTwoMoves, 1, 1, 10, 89, 1},
      {"one move", kOneMove, 1, 0, 1, 1, 1},
  };
  for (const SolveCase& c : cases) ExpectSolve(c, HeuristicKind::kManhattan);
}

// The seeds are spread by 7 and shifted by the mode, so all 24 seeds for one goal differ. Walks of
// 34 moves limit the solution's length, which keeps the direct search affordable.
TEST(ManhattanSearch, MatchesTheDirectSearchNodeForNode) {
  RecordingEvents host;
  for (GoalOrientation o : {kUpperLeft, kLowerRight})
    for (int mode = 0; mode < 2; ++mode)
      for (std::uint32_t seed = 1; seed <= 12; ++seed)
        testing::ExpectSameAsDirectSearch(host, HeuristicKind::kManhattan,
                                          testing::RandomWalkBoard(o, 34, seed * 7 + mode), o,
                                          mode);
}

}  // namespace
}  // namespace tessarion
