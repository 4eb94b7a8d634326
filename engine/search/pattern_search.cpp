// Disjoint additive pattern databases: Korf and Felner, 2002.
//
// A move moves one tile, so it changes one group's rank on the board and one
// on the mirrored board. The searches carry the ranks and the table values of
// both boards down the tree and read only the two entries that a move
// changes; a group's other entries are the parent's. A node works out the
// ranks of all its children first and fetches their entries from memory
// together, then tests the children in order.
#include "search/pattern_search.h"

#include <array>
#include <cassert>

#include "search/moves.h"
#include "search/parallel_iteration.h"
#include "tables/indexing.h"
#include "tables/startup.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

// The tile groups of a heuristic and what the rank update needs of them.
template <int G>
struct Grouping {
  std::array<TileGroup, G> groups;
  // Group of every label (-1 for the blank) and its digit weight there.
  std::array<std::int8_t, 16> groupOf;
  std::array<std::int32_t, 16> weight;
  // passed[x][t]: what tile t on a cell that x passes over adds to the change
  // of x's group's rank: x's weight unless t is a lower-labelled tile of x's
  // group, plus t's own weight when t is a higher-labelled one.
  std::array<std::array<std::int32_t, 16>, 16> passed;
};

template <int G>
constexpr Grouping<G> MakeGrouping(std::array<TileGroup, G> groups) {
  Grouping<G> g{groups, {}, {}, {}};
  g.groupOf[0] = -1;
  for (int i = 0; i < G; ++i)
    for (int t = groups[i].first; t <= groups[i].last; ++t) {
      g.groupOf[t] = static_cast<std::int8_t>(i);
      g.weight[t] = DigitWeight(groups[i], t);
    }
  for (int x = 1; x < 16; ++x)
    for (int t = 0; t < 16; ++t) {
      const bool sameGroup = t != 0 && g.groupOf[t] == g.groupOf[x];
      if (!sameGroup)
        g.passed[x][t] = g.weight[x];
      else if (t > x)
        g.passed[x][t] = g.weight[x] + g.weight[t];
    }
  return g;
}

constexpr auto k555 = MakeGrouping<3>({TileGroup{1, 5}, TileGroup{6, 10}, TileGroup{11, 15}});
constexpr auto k636 = MakeGrouping<3>({TileGroup{1, 6}, TileGroup{7, 9}, TileGroup{10, 15}});
constexpr auto k78 = MakeGrouping<2>({TileGroup{1, 7}, TileGroup{8, 15}});

static_assert(k555.weight[1] == 32760 && k555.weight[5] == 1);
static_assert(k636.weight[1] == 360360 && k636.weight[7] == 210 && k636.weight[15] == 1);
static_assert(k78.weight[1] == 3603600 && k78.weight[8] == 32432400 && k78.weight[15] == 1);

// Change of the rank of x's group when tile x moves from cell a to the blank
// on cell b of `board` (read before the move). Every cell strictly between
// holds a tile: it shifts x's digit unless it is a lower-labelled tile of the
// group, and a higher-labelled tile of the group has its own digit shifted.
template <int G, int kFrom, int kTo>
inline std::int32_t RankChange(const Board& board, int x, const Grouping<G>& grouping) {
  const auto& passed = grouping.passed[x];
  std::int32_t change = grouping.weight[x];
  constexpr int kLow = kFrom < kTo ? kFrom : kTo;
  constexpr int kHigh = kFrom < kTo ? kTo : kFrom;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((change += passed[board[kLow + 1 + static_cast<int>(I)]]), ...);
  }(std::make_index_sequence<kHigh - kLow - 1>{});
  return kTo > kFrom ? change : -change;
}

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
thread_local SearchContext context_;

// What a node works out for one of its children before testing any.
struct ChildPlan {
  bool open;
  int x;
  int state, mirroredState;
  int group, mirroredGroup;
  std::int32_t rank, mirroredRank;
  const std::int8_t* entry;
  const std::int8_t* mirroredEntry;
};

// A node's whole state, for the parallel iteration.
template <int G>
struct PatternItem {
  Board board;
  Board mirrored;
  std::int8_t blank;
  std::int8_t last;
  int remaining;
  int state;
  int mirroredState;
  GroupValues<G> values;
};

#ifndef NDEBUG
// Checks builds: the carried ranks and walking-distance numbers of a child
// against their computation from scratch. Out of line, so that the many node
// functions stay small.
template <int G, bool kWalkingDistance, const Grouping<G>& grouping>
[[gnu::noinline]] void CheckCarried(const SearchContext& ctx, const GroupValues<G>& child,
                                    [[maybe_unused]] int state,
                                    [[maybe_unused]] int mirroredState) {
  for (int k = 0; k < G; ++k) {
    const TileGroup tg = grouping.groups[k];
    assert(child.rank[k] == RankGroup(ctx.board, tg.first, tg.last));
    assert(child.mirroredRank[k] == RankGroup(ctx.mirrored, tg.first, tg.last));
  }
  if constexpr (kWalkingDistance) {
    assert(state == WalkingDistanceIndex(ctx.board));
    assert(mirroredState == WalkingDistanceIndex(ctx.mirrored));
  }
}
#endif

template <int G, bool kWalkingDistance, const Grouping<G>& grouping, class Policy>
struct Nodes {
  template <int kBlank, int kLast>
  static void Expand(int remaining, int state, int mirroredState, const GroupValues<G>& node) {
    SearchContext& ctx = context_;
    // Steps 1 and 2. Entry checks; every bound is 0 only at the goal, so a
    // node with no moves left is a goal leaf.
    if (EndsAtEntry<Policy>(kBlank, remaining)) return;
    constexpr int m = MirrorMap[kBlank];

    // Step 3. For every child: the walking distance (one link, one new
    // distance read), then the new ranks of the moving tile's group on both
    // boards and a prefetch of the two table entries they address. A move
    // along a row passes no cell on the board and up to six on the mirrored
    // board; a move along a column the other way round. Plans are indexed
    // by direction.
    ChildPlan plans[4];
    ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() {
      ChildPlan& plan = plans[kDir];
      constexpr int nm = MirrorMap[kTo];
      const int x = ctx.board[kTo];
      const int xm = MirrorMap[x];
      assert(ctx.mirrored[nm] == xm);
      plan.open = false;
      plan.x = x;
      plan.state = state;
      plan.mirroredState = mirroredState;
      if constexpr (kWalkingDistance) {
        if constexpr (kDir < kUp)
          plan.mirroredState =
              (kDir == kLeft ? ctx.upLinks : ctx.downLinks)[mirroredState][kMirroredRow[x]];
        else
          plan.state = (kDir == kUp ? ctx.upLinks : ctx.downLinks)[state][kRow[x]];
        if (ctx.distances[plan.state] + ctx.distances[plan.mirroredState] > remaining - 1) return;
      }
      plan.group = grouping.groupOf[x];
      plan.mirroredGroup = grouping.groupOf[xm];
      std::int32_t change, mirroredChange;
      if constexpr (kDir < kUp) {
        change = (kBlank - kTo) * grouping.weight[x];
        mirroredChange = RankChange<G, nm, m>(ctx.mirrored, xm, grouping);
      } else {
        change = RankChange<G, kTo, kBlank>(ctx.board, x, grouping);
        mirroredChange = (m - nm) * grouping.weight[xm];
      }
      plan.rank = node.rank[plan.group] + change;
      plan.mirroredRank = node.mirroredRank[plan.mirroredGroup] + mirroredChange;
      plan.entry = ctx.table[plan.group] + plan.rank;
      plan.mirroredEntry = ctx.table[plan.mirroredGroup] + plan.mirroredRank;
      __builtin_prefetch(plan.entry);
      __builtin_prefetch(plan.mirroredEntry);
      plan.open = true;
    });

    ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() {
      const ChildPlan& plan = plans[kDir];
      if (!plan.open) return;
      // Step 4. The board's sum, then the mirrored board's.
      const int value = *plan.entry;
      const int sum = node.sum + value - node.value[plan.group];
      if (sum >= remaining) return;
      const int mirroredValue = *plan.mirroredEntry;
      const int mirroredSum =
          node.mirroredSum + mirroredValue - node.mirroredValue[plan.mirroredGroup];
      if (mirroredSum >= remaining) return;

      // Step 5. Make the move on both boards, count, search, undo.
      GroupValues<G> child = node;
      child.rank[plan.group] = plan.rank;
      child.value[plan.group] = static_cast<std::int8_t>(value);
      child.sum = sum;
      child.mirroredRank[plan.mirroredGroup] = plan.mirroredRank;
      child.mirroredValue[plan.mirroredGroup] = static_cast<std::int8_t>(mirroredValue);
      child.mirroredSum = mirroredSum;
      const Slide slide(ctx.board, kBlank, kTo, plan.x);
      const Slide mirroredSlide(ctx.mirrored, m, MirrorMap[kTo], MirrorMap[plan.x]);
#ifndef NDEBUG
      CheckCarried<G, kWalkingDistance, grouping>(ctx, child, plan.state, plan.mirroredState);
#endif
      Enter<Policy>(
          kBlank, remaining - 1,
          [&] {
            return PatternItem<G>{ctx.board,
                                  ctx.mirrored,
                                  static_cast<std::int8_t>(kTo),
                                  static_cast<std::int8_t>(kDir),
                                  remaining - 1,
                                  plan.state,
                                  plan.mirroredState,
                                  child};
          },
          [&] { Expand<kTo, kDir>(remaining - 1, plan.state, plan.mirroredState, child); });
    });
  }
};

template <int G, bool kWalkingDistance, const Grouping<G>& grouping>
struct PatternSearch {
  using Item = PatternItem<G>;
  // The tables of the grouping, in the order of its groups.
  static inline std::array<TableId, G> tables;

  template <class Policy>
  static void Run(const Item& item) {
    SearchContext& ctx = context_;
    ctx.board = item.board;
    ctx.mirrored = item.mirrored;
    ctx.distances = WalkingDistanceTable.Distances;
    ctx.upLinks = WalkingDistanceTable.UpLinks.data();
    ctx.downLinks = WalkingDistanceTable.DownLinks.data();
    for (int k = 0; k < G; ++k) ctx.table[k] = PatternTable(tables[k]);
    ExpandAt<Nodes<G, kWalkingDistance, grouping, Policy>>(
        item.blank, item.last, item.remaining, item.state, item.mirroredState, item.values);
  }

  // The root of an iteration: the table values at the given ranks.
  static Item Root(const Board& board, const Board& mirrored, int blank, int state,
                   int mirroredState, const std::int32_t (&ranks)[G],
                   const std::int32_t (&mirroredRanks)[G], const std::array<TableId, G>& ids,
                   int last, int remaining) {
    tables = ids;
    Item item{board,
              mirrored,
              static_cast<std::int8_t>(blank),
              static_cast<std::int8_t>(last),
              remaining,
              state,
              mirroredState,
              {}};
    GroupValues<G>& root = item.values;
    for (int k = 0; k < G; ++k) {
      const std::int8_t* table = PatternTable(ids[k]);
      root.rank[k] = ranks[k];
      root.mirroredRank[k] = mirroredRanks[k];
      root.value[k] = table[ranks[k]];
      root.mirroredValue[k] = table[mirroredRanks[k]];
      root.sum += root.value[k];
      root.mirroredSum += root.mirroredValue[k];
    }
    return item;
  }

  // The root of an iteration from the start boards, everything worked out
  // from scratch.
  static Item Start(const Board& internal, const Board& mirrored,
                    const std::array<TableId, G>& ids) {
    std::int32_t ranks[G];
    std::int32_t mirroredRanks[G];
    for (int k = 0; k < G; ++k) {
      ranks[k] = RankGroup(internal, grouping.groups[k].first, grouping.groups[k].last);
      mirroredRanks[k] = RankGroup(mirrored, grouping.groups[k].first, grouping.groups[k].last);
    }
    const bool wd = kWalkingDistance;
    return Root(internal, mirrored, BlankCell(internal), wd ? WalkingDistanceIndex(internal) : 0,
                wd ? WalkingDistanceIndex(mirrored) : 0, ranks, mirroredRanks, ids, -1,
                SearchState.Bound);
  }
};

using Search555 = PatternSearch<3, true, k555>;
using Search636 = PatternSearch<3, true, k636>;
using Search78 = PatternSearch<2, false, k78>;

}  // namespace

void SearchWdPdb555(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining) {
  RunIteration<Search555>(Search555::Root(board, mirrored, blank, boardState, mirroredState,
                                          {boardRank1, boardRank2, boardRank3},
                                          {mirroredRank1, mirroredRank2, mirroredRank3},
                                          {kTable1to5, kTable6to10, kTable11to15}, last, remaining),
                          false);
}

void SearchWdPdb636(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining) {
  RunIteration<Search636>(Search636::Root(board, mirrored, blank, boardState, mirroredState,
                                          {boardRank1, boardRank2, boardRank3},
                                          {mirroredRank1, mirroredRank2, mirroredRank3},
                                          {kTable1to6, kTable7to9, kTable10to15}, last, remaining),
                          false);
}

void SearchPdb78(Board board, Board mirrored, int blank, int boardRank1, int boardRank2,
                 int mirroredRank1, int mirroredRank2, int last, int remaining) {
  RunIteration<Search78>(
      Search78::Root(board, mirrored, blank, 0, 0, {boardRank1, boardRank2},
                     {mirroredRank1, mirroredRank2}, {kTable1to7, kTable8to15}, last, remaining),
      false);
}

void RunPatternIteration(int kind, const Board& internal, const Board& mirrored, bool split) {
  switch (kind) {
    case 2:
      RunIteration<Search555>(
          Search555::Start(internal, mirrored, {kTable1to5, kTable6to10, kTable11to15}), split);
      break;
    case 3:
      RunIteration<Search636>(
          Search636::Start(internal, mirrored, {kTable1to6, kTable7to9, kTable10to15}), split);
      break;
    default:
      RunIteration<Search78>(Search78::Start(internal, mirrored, {kTable1to7, kTable8to15}), split);
      break;
  }
}

}  // namespace tessarion
