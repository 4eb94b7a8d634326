// The walking-distance table and its search.
#include <gtest/gtest.h>

#include <random>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "tables/walking_distance.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::MakeBoard;
using testing::RecordingEvents;

// The member's initialiser fetches the table before each test body runs, and the tests read it
// through a const reference.
class WalkingDistanceTest : public ::testing::Test {
 protected:
  const WalkingDistanceTableRecord& t = WalkingDistanceTable();
};

// The four counts of a column are the digits of the index, in base 4 for three tiles and base 5
// for four. Codes number the valid combinations in rising index order: 0003 is 0, 0012 is 1, 0102
// is 4 and 3000 is 19, the last of 20. With four tiles, 0400 is 14 and 4000 is 34, the last of 35.
TEST_F(WalkingDistanceTest, ColumnCodes) {
  EXPECT_EQ(ColumnCodeTable3[0 * 64 + 0 * 16 + 0 * 4 + 3], 0);
  EXPECT_EQ(ColumnCodeTable3[0 * 64 + 0 * 16 + 1 * 4 + 2], 1);
  EXPECT_EQ(ColumnCodeTable3[0 * 64 + 1 * 16 + 0 * 4 + 2], 4);
  EXPECT_EQ(ColumnCodeTable3[2 * 64 + 1 * 16 + 0 * 4 + 0], 18);
  EXPECT_EQ(ColumnCodeTable3[3 * 64], 19);
  EXPECT_EQ(ColumnCodeTable4[4], 0);
  EXPECT_EQ(ColumnCodeTable4[4 * 5], 4);
  EXPECT_EQ(ColumnCodeTable4[4 * 25], 14);
  EXPECT_EQ(ColumnCodeTable4[4 * 125], 34);
}

TEST_F(WalkingDistanceTest, LevelSizes) {
  int levels[36] = {};
  for (int i = 0; i < kWalkingDistanceStates; ++i) {
    // These two must be ASSERTs: the distance indexes levels below, which has room for 0 to 35
    // only.
    ASSERT_GE(t.Distances[i], 0);
    ASSERT_LE(t.Distances[i], 35);
    ++levels[t.Distances[i]];
    if (i > 0) {
      ASSERT_GE(t.Distances[i], t.Distances[i - 1]) << "numbered in discovery order";
    }
  }
  const int firstLevels[] = {1, 1, 2, 3, 6, 11, 26, 40, 76, 115};
  for (int d = 0; d < 10; ++d) EXPECT_EQ(levels[d], firstLevels[d]) << d;
  EXPECT_EQ(levels[34], 2);
  EXPECT_EQ(levels[35], 2);
}

TEST_F(WalkingDistanceTest, SolvedStateAndItsLinks) {
  EXPECT_EQ(t.StateHashes[0], 3099);
  EXPECT_EQ(WalkingDistanceIndex(IdentityBoard()), 0);
  // Four counts per board row, one for each goal row of the tiles. Tile 4 has moved up into the
  // top row, giving 3 and 1 there and leaving 3 tiles in the second row.
  const WalkingDistanceState state1 = {3, 1, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4};
  EXPECT_EQ(t.StateHashes[1], WalkingDistanceHash(state1));
  EXPECT_EQ(t.Distances[1], 1);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(t.UpLinks[0][g], -1);
    // The row below the blank holds only tiles 4 to 7, so group 1 is the only one that can move;
    // no row lies above.
    EXPECT_EQ(t.DownLinks[0][g], g == 1 ? 1 : -1);
  }
}

// Tile 1 has moved sideways, so each row still holds the same tiles and the index stays 0. The
// mirrored board turns this into a vertical move, index 1, and the total is 0 + 1.
TEST_F(WalkingDistanceTest, OneMoveBoard) {
  const Board b = MakeBoard({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  EXPECT_EQ(WalkingDistanceIndex(b), 0);
  EXPECT_EQ(WalkingDistanceIndex(MirrorBoard(b)), 1);
  EXPECT_EQ(WalkingDistance(b), 1);
}

TEST_F(WalkingDistanceTest, LinksFollowRandomMoves) {
  std::mt19937 random(5);
  for (int walk = 0; walk < 50; ++walk) {
    Board b = IdentityBoard();
    int blank = 0, state = 0, mirroredState = 0;
    for (int step = 0; step < 200; ++step) {
      const int d = static_cast<int>(random() % 4);
      const int n = NeighbourTable[blank][d];
      if (n < 0) continue;
      const int tile = b[n];
      // A link is chosen by the goal row of the tile that slides into the blank. Sideways moves
      // are vertical ones on the mirrored board, so they take the mirrored tile's row. From the
      // solved board, kDown slides tile 4, and DownLinks[0][1] leads to state 1.
      if (d == kUp) state = t.UpLinks[state][tile / 4];
      if (d == kDown) state = t.DownLinks[state][tile / 4];
      if (d == kLeft) mirroredState = t.UpLinks[mirroredState][MirrorMap[tile] / 4];
      if (d == kRight) mirroredState = t.DownLinks[mirroredState][MirrorMap[tile] / 4];
      b[blank] = static_cast<std::int8_t>(tile);
      b[n] = 0;
      blank = n;
      // The state followed link by link must equal the one worked out afresh from the whole board,
      // after every move.
      ASSERT_EQ(state, WalkingDistanceIndex(b));
      ASSERT_EQ(mirroredState, WalkingDistanceIndex(MirrorBoard(b)));
      ASSERT_EQ(WalkingDistance(b), WalkingDistance(MirrorBoard(b)));
    }
  }
}

TEST_F(WalkingDistanceTest, SearchNodeCounts) {
  const Board twenty = testing::kTwentyMoves;
  const Board twentySix = testing::kTwentySixMoves;
  const Board oneMove = MakeBoard({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  struct Case {
    Board board;
    int orientation;
    int mode;
    int result;
    std::uint64_t nodes;
    std::size_t lines;
  };
  const Case cases[] = {
      {twenty, 1, 0, 20, 108, 3},
      {twentySix, 0, 0, 26, 967, 3},
      {twentySix, 0, 1, 28, 4527, 6},
      {oneMove, 0, 0, 1, 1, 3},
  };
  for (const Case& c : cases) {
    // SolveBoard logs to the default sink and takes its mode from DefaultControl, so the host must
    // be in place before the call. A new one for each case keeps the line counts separate.
    RecordingEvents host;
    host.SetSolutionMode(c.mode);
    EXPECT_EQ(SolveBoard(c.board, Goal(c.orientation), HeuristicKind::kWalkingDistance), c.result);
    EXPECT_EQ(SearchState.NodeCount, c.nodes);
    EXPECT_EQ(host.log.size(), c.lines);
  }
}

TEST_F(WalkingDistanceTest, SearchMatchesTheDirectSearchNodeForNode) {
  RecordingEvents host;
  for (GoalOrientation o : {kUpperLeft, kLowerRight})
    for (int mode = 0; mode < 2; ++mode)
      for (std::uint32_t seed = 1; seed <= 12; ++seed)
        testing::ExpectSameAsDirectSearch(host, HeuristicKind::kWalkingDistance,
                                          testing::RandomWalkBoard(o, 44, seed * 11 + mode), o,
                                          mode);
}

}  // namespace
}  // namespace tessarion
