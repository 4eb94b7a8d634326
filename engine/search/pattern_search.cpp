// Disjoint additive pattern databases: Korf and Felner, 2002.
//
// A move moves one tile, so it changes one group's rank on the board and one
// on the mirrored board. The searches carry the ranks and the table values of
// both boards down the tree and read only the two entries that a move
// changes; a group's other entries are the parent's.
#include "search/pattern_search.h"

#include <array>
#include <cassert>

#include "search/moves.h"
#include "search/node_count.h"
#include "search/report.h"
#include "tables/indexing.h"
#include "tables/startup.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

// The tile groups of a heuristic: the group of every label and its digit
// weight in that group's rank.
template <int G>
struct Grouping {
  std::array<TileGroup, G> groups;
  std::array<std::int8_t, 16> groupOf;
  std::array<std::int32_t, 16> weight;
};

template <int G>
constexpr Grouping<G> MakeGrouping(std::array<TileGroup, G> groups) {
  Grouping<G> g{groups, {}, {}};
  g.groupOf[0] = -1;
  for (int i = 0; i < G; ++i)
    for (int t = groups[i].first; t <= groups[i].last; ++t) {
      g.groupOf[t] = static_cast<std::int8_t>(i);
      g.weight[t] = DigitWeight(groups[i], t);
    }
  return g;
}

constexpr auto k555 = MakeGrouping<3>({TileGroup{1, 5}, TileGroup{6, 10}, TileGroup{11, 15}});
constexpr auto k636 = MakeGrouping<3>({TileGroup{1, 6}, TileGroup{7, 9}, TileGroup{10, 15}});
constexpr auto k78 = MakeGrouping<2>({TileGroup{1, 7}, TileGroup{8, 15}});

static_assert(k555.weight[1] == 32760 && k555.weight[5] == 1);
static_assert(k636.weight[1] == 360360 && k636.weight[7] == 210 && k636.weight[15] == 1);
static_assert(k78.weight[1] == 3603600 && k78.weight[8] == 32432400 && k78.weight[15] == 1);

// Ranks and table values of both boards at a node.
template <int G>
struct GroupValues {
  std::int32_t rank[G];
  std::int32_t mirroredRank[G];
  std::int8_t value[G];
  std::int8_t mirroredValue[G];
  int sum;
  int mirroredSum;
};

// Change of the rank of x's group when tile x moves from cell a to the blank
// on cell b of `board` (read before the move). Every cell strictly between
// holds a tile: it shifts x's digit unless it is a lower-labelled tile of the
// group, and a higher-labelled tile of the group has its own digit shifted.
template <int G>
inline std::int32_t RankChange(const Board& board, int x, int a, int b,
                               const Grouping<G>& grouping) {
  const std::int32_t w = grouping.weight[x];
  if (b == a + 1) return w;
  if (b == a - 1) return -w;
  const int group = grouping.groupOf[x];
  std::int32_t c = 0, s = 0;
  if (b > a) {
    for (int u = a + 1; u < b; ++u) {
      const int t = board[u];
      if (grouping.groupOf[t] != group) {
        ++c;
      } else if (t > x) {
        ++c;
        s += grouping.weight[t];
      }
    }
    ++c;
  } else {
    for (int u = a - 1; u > b; --u) {
      const int t = board[u];
      if (grouping.groupOf[t] != group) {
        --c;
      } else if (t > x) {
        --c;
        s -= grouping.weight[t];
      }
    }
    --c;
  }
  return c * w + s;
}

// Goal rows of a label on the board and on the mirrored board.
constexpr auto MakeRows(bool mirrored) {
  std::array<std::int8_t, 16> rows{};
  for (int x = 0; x < 16; ++x)
    rows[x] = static_cast<std::int8_t>((mirrored ? MirrorMap[x] : x) / 4);
  return rows;
}
constexpr auto kRow = MakeRows(false);
constexpr auto kMirroredRow = MakeRows(true);

// The state of the running iteration: both boards, changed in place and
// restored, and the tables.
struct SearchContext {
  Board board;
  Board mirrored;
  const std::int8_t* table[3];
  const std::int8_t* distances;
  const std::array<std::int16_t, 4>* upLinks;
  const std::array<std::int16_t, 4>* downLinks;
};
SearchContext context_;

template <int G, bool kWalkingDistance, const Grouping<G>& grouping>
void Expand(int blank, int last, int remaining, int state, int mirroredState,
            const GroupValues<G>& node) {
  SearchContext& ctx = context_;
  // Step 1. Entry checks.
  if (SearchStopped()) return;
  // Step 2. Goal leaf: every bound is 0 only at the goal.
  if (remaining == 0) {
    HandleGoalLeaf(blank);
    return;
  }
  const int m = MirrorMap[blank];
  const MoveList& moves = kMoveLists[blank][last + 1];
  for (int i = 0; i < moves.count; ++i) {
    // Step 3. The move: tile x from n onto the blank, x' from n' on the
    // mirrored board.
    const int n = moves.to[i];
    const int d = moves.dir[i];
    const int nm = MirrorMap[n];
    const int x = ctx.board[n];
    const int xm = MirrorMap[x];
    assert(ctx.mirrored[nm] == xm);

    // Step 4. Walking distance: one link, two distance reads.
    int childState = state, childMirrored = mirroredState;
    if constexpr (kWalkingDistance) {
      switch (d) {
        case kLeft: childMirrored = ctx.upLinks[mirroredState][kMirroredRow[x]]; break;
        case kRight: childMirrored = ctx.downLinks[mirroredState][kMirroredRow[x]]; break;
        case kUp: childState = ctx.upLinks[state][kRow[x]]; break;
        default: childState = ctx.downLinks[state][kRow[x]]; break;
      }
      if (ctx.distances[childState] + ctx.distances[childMirrored] > remaining - 1) continue;
    }

    // Step 5. The board's sum, then the mirrored board's.
    GroupValues<G> child = node;
    const int g = grouping.groupOf[x];
    child.rank[g] += RankChange(ctx.board, x, n, blank, grouping);
    const std::int8_t value = ctx.table[g][child.rank[g]];
    child.sum += value - child.value[g];
    child.value[g] = value;
    if (child.sum >= remaining) continue;
    const int gm = grouping.groupOf[xm];
    child.mirroredRank[gm] += RankChange(ctx.mirrored, xm, nm, m, grouping);
    const std::int8_t mirroredValue = ctx.table[gm][child.mirroredRank[gm]];
    child.mirroredSum += mirroredValue - child.mirroredValue[gm];
    child.mirroredValue[gm] = mirroredValue;
    if (child.mirroredSum >= remaining) continue;

    // Step 6. Count, make the move on both boards, search, undo.
    CountNode();
    SearchState.MoveStack[remaining] = static_cast<std::int8_t>(blank);
    ctx.board[blank] = static_cast<std::int8_t>(x);
    ctx.board[n] = 0;
    ctx.mirrored[m] = static_cast<std::int8_t>(xm);
    ctx.mirrored[nm] = 0;
#ifndef NDEBUG
    for (int k = 0; k < G; ++k) {
      const TileGroup tg = grouping.groups[k];
      assert(child.rank[k] == RankGroup(ctx.board, tg.first, tg.last));
      assert(child.mirroredRank[k] == RankGroup(ctx.mirrored, tg.first, tg.last));
    }
    if constexpr (kWalkingDistance) {
      assert(childState == WalkingDistanceIndex(ctx.board));
      assert(childMirrored == WalkingDistanceIndex(ctx.mirrored));
    }
#endif
    Expand<G, kWalkingDistance, grouping>(n, d, remaining - 1, childState, childMirrored, child);
    ctx.board[n] = static_cast<std::int8_t>(x);
    ctx.board[blank] = 0;
    ctx.mirrored[nm] = static_cast<std::int8_t>(xm);
    ctx.mirrored[m] = 0;
  }
}

template <int G, bool kWalkingDistance, const Grouping<G>& grouping>
void Run(const Board& board, const Board& mirrored, int blank, int state, int mirroredState,
         const std::int32_t (&ranks)[G], const std::int32_t (&mirroredRanks)[G],
         const TableId (&tables)[G], int last, int remaining) {
  SearchContext& ctx = context_;
  ctx.board = board;
  ctx.mirrored = mirrored;
  ctx.distances = WalkingDistanceTable.Distances;
  ctx.upLinks = WalkingDistanceTable.UpLinks.data();
  ctx.downLinks = WalkingDistanceTable.DownLinks.data();
  GroupValues<G> root{};
  for (int k = 0; k < G; ++k) {
    ctx.table[k] = PatternTable(tables[k]);
    root.rank[k] = ranks[k];
    root.mirroredRank[k] = mirroredRanks[k];
    root.value[k] = ctx.table[k][ranks[k]];
    root.mirroredValue[k] = ctx.table[k][mirroredRanks[k]];
    root.sum += root.value[k];
    root.mirroredSum += root.mirroredValue[k];
  }
  Expand<G, kWalkingDistance, grouping>(blank, last, remaining, state, mirroredState, root);
}

}  // namespace

void SearchWdPdb555(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining) {
  Run<3, true, k555>(board, mirrored, blank, boardState, mirroredState,
                     {boardRank1, boardRank2, boardRank3},
                     {mirroredRank1, mirroredRank2, mirroredRank3},
                     {kTable1to5, kTable6to10, kTable11to15}, last, remaining);
}

void SearchWdPdb636(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining) {
  Run<3, true, k636>(board, mirrored, blank, boardState, mirroredState,
                     {boardRank1, boardRank2, boardRank3},
                     {mirroredRank1, mirroredRank2, mirroredRank3},
                     {kTable1to6, kTable7to9, kTable10to15}, last, remaining);
}

void SearchPdb78(Board board, Board mirrored, int blank, int boardRank1, int boardRank2,
                 int mirroredRank1, int mirroredRank2, int last, int remaining) {
  Run<2, false, k78>(board, mirrored, blank, 0, 0, {boardRank1, boardRank2},
                     {mirroredRank1, mirroredRank2}, {kTable1to7, kTable8to15}, last, remaining);
}

}  // namespace tessarion
