/*
 * Checks the numbering that turns the cells of a group of consecutive tiles into a table index and
 * back. The counting tables come first, then ranks worked out by hand, then round trips between
 * RankGroup and UnrankGroup. Small groups are tried at every index, large ones on random boards.
 */
#include <gtest/gtest.h>

#include "recording_events.h"
#include "test_session.h"

namespace tessarion {
namespace {

// FallingFactorial(n, k) multiplies k factors down from n. No factors give 1, and 3*2*1*0 gives 0.
// A group of k tiles has 16*15*... placements, k factors long.
TEST(Indexing, FallingFactorials) {
  EXPECT_EQ(FallingFactorial(5, 0), 1);
  EXPECT_EQ(FallingFactorial(3, 4), 0);
  EXPECT_EQ(FallingFactorial(16, 8), 518918400);
  const std::int32_t sizes[] = {16, 240, 3360, 43680, 524160, 5765760, 57657600, 518918400};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(GroupTableSize(k), sizes[k - 1]);
  EXPECT_EQ(FallingFactorialTable[0][0], 1);
  for (int k = 1; k < 8; ++k) EXPECT_EQ(FallingFactorialTable[0][k], 0);
  EXPECT_EQ(FallingFactorialTable[15][6], 3603600);
}

// Entry [mask][i] counts the set bits from 0 up to and including i. Mask 6 has bits 1 and 2 set,
// hence 0, 1, 2.
TEST(Indexing, PrefixBitCounts) {
  EXPECT_EQ(PrefixBitCountTable[6][0], 0);
  EXPECT_EQ(PrefixBitCountTable[6][1], 1);
  EXPECT_EQ(PrefixBitCountTable[6][2], 2);
  EXPECT_EQ(PrefixBitCountTable[255][7], 8);
}

TEST(Indexing, KnownRanks) {
  Board b{};
  b[5] = 1;
  b[2] = 2;
  b[9] = 3;
  // Each tile's cell is lowered by the number of earlier tiles in smaller cells, then weighted by
  // the placements left for the later ones: 5*15*14 + 2*14 + (9 - 2) = 1085.
  EXPECT_EQ(RankGroup(b, 1, 3), 1085);
  Board u;
  UnrankGroup(u, 1, 3, 1085);
  EXPECT_EQ(u, b);

  const Board goal = IdentityBoard();
  EXPECT_EQ(RankGroup(goal, 1, 5), 35113);
  EXPECT_EQ(RankGroup(goal, 1, 7), 3862441);
  EXPECT_EQ(RankGroup(goal, 8, 15), 278095760);
  EXPECT_EQ(RankGroup(goal, 7, 9), 1575);

  // Rank 0 puts the group in order into the lowest cells; all other cells become 0.
  UnrankGroup(u, 4, 8, 0);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(u[c], c < 5 ? c + 4 : 0);
}

TEST(Indexing, SingleTileRankIsItsCell) {
  for (int c = 0; c < 16; ++c) {
    Board b{};
    b[c] = 9;
    EXPECT_EQ(RankGroup(b, 9, 9), c);
  }
}

// Getting every index back shows that no two indexes share a placement, so the table has neither
// gaps nor collisions.
TEST(Indexing, RankUnrankRoundTripOnWholeGroups) {
  const TileGroup groups[] = {{1, 1}, {2, 3}, {7, 9}, {1, 4}, {11, 15}};
  for (const TileGroup g : groups) {
    for (std::int32_t i = 0; i < GroupTableSize(g.Size()); ++i) {
      Board b;
      UnrankGroup(b, g.first, g.last, i);
      ASSERT_EQ(RankGroup(b, g.first, g.last), i) << g.first << ".." << g.last;
    }
  }
}

TEST(Indexing, RankIgnoresOtherTilesAndRoundTripsLargeGroups) {
  SeedRandom(3);
  const TileGroup groups[] = {{1, 7}, {8, 15}, {1, 6}, {10, 15}};
  for (const TileGroup g : groups) {
    for (int n = 0; n < 2000; ++n) {
      Board b;
      RandomBoard(b, kUpperLeft);
      const std::int32_t r = RankGroup(b, g.first, g.last);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, GroupTableSize(g.Size()));
      Board u;
      UnrankGroup(u, g.first, g.last, r);
      for (int c = 0; c < 16; ++c) ASSERT_EQ(u[c], g.Contains(b[c]) ? b[c] : 0);
      // Moving tiles outside the group (or the blank) keeps the rank.
      Board shuffled = b;
      int outside[16], count = 0;
      for (int c = 0; c < 16; ++c)
        if (!g.Contains(b[c])) outside[count++] = c;
      // A Fisher-Yates shuffle over the outside cells alone, so the group's tiles stay where they
      // are.
      for (int i = count - 1; i > 0; --i)
        std::swap(shuffled[outside[i]], shuffled[outside[RandomNumber() % (i + 1)]]);
      ASSERT_EQ(RankGroup(shuffled, g.first, g.last), r);
    }
  }
}

}  // namespace
}  // namespace tessarion
