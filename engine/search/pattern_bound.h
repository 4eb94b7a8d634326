// Additive pattern databases as bounds (bound.h): the walking distance with
// the 5-5-5 or 6-3-6 tables, and the 7-8 tables alone.
// Each looks the tables up for the board and for its mirrored board and
// prunes by the larger sum. (Disjoint additive pattern databases: Korf and
// Felner, 2002.)
//
// A move moves one tile, so it changes one group's rank on the board and one
// on the mirrored board. The ranks and the table values of both boards are
// carried down the tree, and a child reads only the two entries that its
// move changes; a group's other entries are the parent's. A node works out
// the ranks of all its children first and fetches their entries from memory
// together, then tests the children in order.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "search/moves.h"
#include "search/walking_distance_bound.h"
#include "tables/indexing.h"
#include "tables/table_groups.h"
#include "tessarion/table_entries.h"
#include "tessarion/tables.h"

namespace tessarion {

// The tile groups of a bound and what the rank update needs of them.
template <int G>
struct Grouping {
  std::array<TileGroup, G> groups;
  std::array<TableId, G> tables;
  // Group of every label (-1 for the blank) and its digit weight there.
  std::array<std::int8_t, 16> groupOf;
  std::array<std::int32_t, 16> weight;
  // passed[x][t]: what tile t on a cell that x passes over adds to the change
  // of x's group's rank: x's weight unless t is a lower-labelled tile of x's
  // group, plus t's own weight when t is a higher-labelled one.
  std::array<std::array<std::int32_t, 16>, 16> passed;
};

// The grouping of a heuristic of the catalogue, whose row has G tables.
template <int G>
constexpr Grouping<G> MakeGrouping(HeuristicKind kind) {
  Grouping<G> g{};
  const HeuristicInfo& h = Heuristic(kind);
  g.groupOf[0] = -1;
  for (int i = 0; i < G; ++i) {
    g.tables[i] = h.tables[i];
    g.groups[i] = GroupOf(h.tables[i]);
    for (int t = g.groups[i].first; t <= g.groups[i].last; ++t) {
      g.groupOf[t] = static_cast<std::int8_t>(i);
      g.weight[t] = DigitWeight(g.groups[i], t);
    }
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

// The grouping of the tables of a heuristic's catalogue row.
template <HeuristicKind kKind>
inline constexpr auto kGroupingOf = MakeGrouping<Heuristic(kKind).tableCount>(kKind);

static_assert(kGroupingOf<HeuristicKind::kWdPdb555>.weight[1] == 32760 &&
              kGroupingOf<HeuristicKind::kWdPdb555>.weight[5] == 1);
static_assert(kGroupingOf<HeuristicKind::kWdPdb636>.weight[1] == 360360 &&
              kGroupingOf<HeuristicKind::kWdPdb636>.weight[7] == 210 &&
              kGroupingOf<HeuristicKind::kWdPdb636>.weight[15] == 1);
static_assert(kGroupingOf<HeuristicKind::kPdb78>.weight[1] == 3603600 &&
              kGroupingOf<HeuristicKind::kPdb78>.weight[8] == 32432400 &&
              kGroupingOf<HeuristicKind::kPdb78>.weight[15] == 1);

// Change of the rank of x's group when tile x moves from cell kFrom to the
// blank on cell kTo of `board` (read before the move). Every cell strictly
// between holds a tile: it shifts x's digit unless it is a lower-labelled
// tile of the group, and a higher-labelled tile of the group has its own
// digit shifted.
template <int G, int kFrom, int kTo>
inline std::int32_t RankChange(const Board& board, int x, const Grouping<G>& grouping) {
  const auto& passed = grouping.passed[x];
  std::int32_t change = grouping.weight[x];
  constexpr int kLow = kFrom < kTo ? kFrom : kTo;
  constexpr int kHigh = kFrom < kTo ? kTo : kFrom;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((change += passed[board[kLow + 1 + static_cast<int>(I)]]), ...);
  }
  (std::make_index_sequence<kHigh - kLow - 1>{});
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

// Stands for the walking distance in a bound without it.
struct NoWalkingDistance {};

template <bool kWithWalkingDistance, int G, const Grouping<G>& grouping>
struct PatternBound {
  using Carry = std::conditional_t<kWithWalkingDistance, WalkingDistanceStates, NoWalkingDistance>;

  struct Context {
    Board board;
    Board mirrored;
    const std::int8_t* table[G];
    WalkingDistanceLinks links;
  };
  struct Node {
    [[no_unique_address]] Carry wd;
    GroupValues<G> groups;
  };
  // What a node works out for one of its children before testing any.
  struct Plan {
    int x;
    [[no_unique_address]] Carry wd;
    int group, mirroredGroup;
    std::int32_t rank, mirroredRank;
    const std::int8_t* entry;
    const std::int8_t* mirroredEntry;
  };
  static constexpr bool kPlanAhead = true;
  static constexpr bool kWalkingDistance = kWithWalkingDistance;

  static Node Start(Context& context, const Board& internal, const Board& mirrored,
                    const TableSet& tables);

  template <int kBlank, int kTo, int kDir>
  TESSARION_ALWAYS_INLINE static bool PlanChild(const Context& context, const Node& node,
                                                int remaining, Plan& plan) {
    constexpr int m = MirrorMap[kBlank];
    constexpr int nm = MirrorMap[kTo];
    const int x = context.board[kTo];
    const int xm = MirrorMap[x];
    plan.x = x;
    // The walking distance first: one link and one distance read.
    if constexpr (kWalkingDistance) {
      plan.wd = node.wd;
      context.links.template Step<kDir>(plan.wd, x);
      if (context.links.Sum(plan.wd) > remaining - 1) return false;
    }
    // The new ranks of the moving tile's group on both boards, and a
    // prefetch of the two table entries they address. A move along a row
    // passes no cell on the board and up to six on the mirrored board; a
    // move along a column the other way round.
    plan.group = grouping.groupOf[x];
    plan.mirroredGroup = grouping.groupOf[xm];
    std::int32_t change, mirroredChange;
    if constexpr (kDir < kUp) {
      change = (kBlank - kTo) * grouping.weight[x];
      mirroredChange = RankChange<G, nm, m>(context.mirrored, xm, grouping);
    } else {
      change = RankChange<G, kTo, kBlank>(context.board, x, grouping);
      mirroredChange = (m - nm) * grouping.weight[xm];
    }
    plan.rank = node.groups.rank[plan.group] + change;
    plan.mirroredRank = node.groups.mirroredRank[plan.mirroredGroup] + mirroredChange;
    plan.entry = context.table[plan.group] + plan.rank;
    plan.mirroredEntry = context.table[plan.mirroredGroup] + plan.mirroredRank;
    __builtin_prefetch(plan.entry);
    __builtin_prefetch(plan.mirroredEntry);
    return true;
  }

// The node loop reads a plan only when PlanChild filled it; the compiler
// cannot follow that through the array of plans (a warning of GCC's only).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  TESSARION_ALWAYS_INLINE static bool Child(const Context&, const Node& node, const Plan& plan,
                                            int remaining, Node& child) {
    // The board's sum, then the mirrored board's.
    const GroupValues<G>& v = node.groups;
    const int value = *plan.entry;
    const int sum = v.sum + value - v.value[plan.group];
    if (sum >= remaining) return false;
    const int mirroredValue = *plan.mirroredEntry;
    const int mirroredSum = v.mirroredSum + mirroredValue - v.mirroredValue[plan.mirroredGroup];
    if (mirroredSum >= remaining) return false;
    child.wd = plan.wd;
    child.groups = v;
    GroupValues<G>& c = child.groups;
    c.rank[plan.group] = plan.rank;
    c.value[plan.group] = static_cast<std::int8_t>(value);
    c.sum = sum;
    c.mirroredRank[plan.mirroredGroup] = plan.mirroredRank;
    c.mirroredValue[plan.mirroredGroup] = static_cast<std::int8_t>(mirroredValue);
    c.mirroredSum = mirroredSum;
    return true;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // The larger sum of the tables over the board and its mirror, and at
  // least the walking distance where the bound has it: what Child compares.
  static int Value(const Context& context, const Node& node) {
    int value = std::max(node.groups.sum, node.groups.mirroredSum);
    if constexpr (kWalkingDistance) value = std::max(value, context.links.Sum(node.wd));
    return value;
  }

  // The move on both boards, and back.
  template <int kBlank, int kTo>
  TESSARION_ALWAYS_INLINE static void Move(Context& context, const Plan& plan) {
    SlideOntoBlank(context.board, kBlank, kTo, plan.x);
    SlideOntoBlank(context.mirrored, MirrorMap[kBlank], MirrorMap[kTo], MirrorMap[plan.x]);
  }
  template <int kBlank, int kTo>
  TESSARION_ALWAYS_INLINE static void Unmove(Context& context, const Plan& plan) {
    SlideOffBlank(context.board, kBlank, kTo, plan.x);
    SlideOffBlank(context.mirrored, MirrorMap[kBlank], MirrorMap[kTo], MirrorMap[plan.x]);
  }

  static void CheckCarried(const Context& context, const Node& node);
};

template <bool kWithWalkingDistance, int G, const Grouping<G>& grouping>
auto PatternBound<kWithWalkingDistance, G, grouping>::Start(Context& context, const Board& internal,
                                                            const Board& mirrored,
                                                            const TableSet& tables) -> Node {
  context.board = internal;
  context.mirrored = mirrored;
  Node node{};
  if constexpr (kWalkingDistance) {
    context.links = WalkingDistanceLinks::OfTable();
    node.wd = context.links.Of(internal, mirrored);
  }
  GroupValues<G>& v = node.groups;
  for (int k = 0; k < G; ++k) {
    const TileGroup g = grouping.groups[k];
    const std::int8_t* table = TableEntries(tables, grouping.tables[k]);
    context.table[k] = table;
    v.rank[k] = RankGroup(internal, g.first, g.last);
    v.mirroredRank[k] = RankGroup(mirrored, g.first, g.last);
    v.value[k] = table[v.rank[k]];
    v.mirroredValue[k] = table[v.mirroredRank[k]];
    v.sum += v.value[k];
    v.mirroredSum += v.mirroredValue[k];
  }
  return node;
}

// Checks builds: the carried ranks, values and walking-distance numbers of a
// node against their computation from scratch. Out of line, so that the node
// functions stay small.
template <bool kWithWalkingDistance, int G, const Grouping<G>& grouping>
[[gnu::noinline]] void PatternBound<kWithWalkingDistance, G, grouping>::CheckCarried(
    const Context& context, const Node& node) {
  for (int k = 0; k < G; ++k) {
    const TileGroup g = grouping.groups[k];
    const GroupValues<G>& v = node.groups;
    assert(v.rank[k] == RankGroup(context.board, g.first, g.last));
    assert(v.mirroredRank[k] == RankGroup(context.mirrored, g.first, g.last));
    assert(v.value[k] == context.table[k][v.rank[k]]);
    assert(v.mirroredValue[k] == context.table[k][v.mirroredRank[k]]);
    (void)v;
    (void)g;
  }
  if constexpr (kWalkingDistance)
    CheckWalkingDistanceStates(node.wd, context.board, context.mirrored);
}

// The bound of the tables of a heuristic's catalogue row, with or without
// the walking distance.
template <HeuristicKind kKind, bool kWithWalkingDistance>
using PatternBoundOf =
    PatternBound<kWithWalkingDistance, Heuristic(kKind).tableCount, kGroupingOf<kKind>>;

}  // namespace tessarion
