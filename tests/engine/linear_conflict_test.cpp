// The Manhattan distance plus linear conflicts: its values on positions
// worked out by hand, and its search node for node against the direct
// search, on random walks and on positions of Korf's set.
#include <gtest/gtest.h>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::MakeBoard;
using testing::RecordingEvents;

constexpr HeuristicKind kKind = HeuristicKind::kLinearConflict;

// Each board is read with and without conflicts, so the difference is the conflicts' share alone.
// A tile that must leave its line and come back costs two moves more than its distance.
TEST(LinearConflict, ValuesOfLinesOutOfOrder) {
  struct Case {
    const char* what;
    Board board;
    GoalOrientation goal;
    int manhattan;
    int value;
  };
  // With 3, 2, 1 in the top row the distances are 2 + 0 + 2 = 4, and two tiles must step aside,
  // which adds 4 and gives 8. In the last case the row and the column each have distance 2 and one
  // conflict: 4 + 2 + 2 = 8. Tiles 4 and 1 in each other's cells are in neither goal line, so
  // nothing is added.
  const Case cases[] = {
      {"the goal", GoalBoard(kUpperLeft), kUpperLeft, 0, 0},
      {"two tiles of the top row swapped",
       MakeBoard({0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), kUpperLeft, 2, 4},
      {"three tiles of the top row the wrong way round: two must leave",
       MakeBoard({0, 3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), kUpperLeft, 4, 8},
      {"two tiles of the left column swapped",
       MakeBoard({0, 1, 2, 3, 8, 5, 6, 7, 4, 9, 10, 11, 12, 13, 14, 15}), kUpperLeft, 2, 4},
      {"tiles of other rows and columns in the way count nothing",
       MakeBoard({0, 4, 2, 3, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), kUpperLeft, 4, 4},
      {"two tiles of the bottom row swapped, blank lower right",
       MakeBoard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 0}), kLowerRight, 2, 4},
      {"a row and a column at once",
       MakeBoard({2, 1, 3, 4, 9, 6, 7, 8, 5, 10, 11, 12, 13, 14, 15, 0}), kLowerRight, 4, 8},
  };
  const TableSet& none = DefaultTables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Readout(HeuristicKind::kManhattan, c.board, c.goal, none), c.manhattan);
    EXPECT_EQ(Readout(kKind, c.board, c.goal, none), c.value);
  }
}

// Adding the mode to five times the seed gives the two modes different walks. A walk of 40 moves
// also limits the solution's length to 40.
TEST(LinearConflict, MatchesTheDirectSearchNodeForNode) {
  RecordingEvents host;
  for (GoalOrientation o : {kUpperLeft, kLowerRight})
    for (int mode = 0; mode < 2; ++mode)
      for (std::uint32_t seed = 1; seed <= 12; ++seed)
        testing::ExpectSameAsDirectSearch(
            host, kKind, testing::RandomWalkBoard(o, 40, seed * 5 + mode), o, mode);
}

// Four of Korf's 100 positions (his numbers 12, 42, 55 and 79; the whole
// set is bench/korf_set.inc) with their optimal lengths.
TEST(LinearConflict, KorfPositionsGetTheirOptimalLengths) {
  const std::pair<Board, int> positions[] = {
      {MakeBoard({14, 1, 9, 6, 4, 8, 12, 5, 7, 2, 3, 0, 10, 11, 13, 15}), 45},
      {MakeBoard({4, 5, 7, 2, 9, 14, 12, 13, 0, 3, 6, 11, 8, 1, 15, 10}), 42},
      {MakeBoard({13, 8, 14, 3, 9, 1, 0, 7, 15, 5, 4, 10, 12, 2, 6, 11}), 41},
      {MakeBoard({0, 1, 9, 7, 11, 13, 5, 3, 14, 12, 4, 2, 8, 6, 10, 15}), 42},
  };
  RecordingEvents host;
  for (const auto& [board, length] : positions) {
    // The comparison covers the first-solution mode against the direct search; the solve after it
    // pins the length to the listed number, which agreement between the two searches would not
    // prove.
    testing::ExpectSameAsDirectSearch(host, kKind, board, kUpperLeft, 0);
    EXPECT_EQ(SolveBoard(board, kUpperLeft, kKind), length);
  }
}

}  // namespace
}  // namespace tessarion
