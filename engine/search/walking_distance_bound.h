// The walking distance as a bound (bound.h), and the step of its state
// numbers that the pattern-database bounds share.
//
// A vertical move changes only the board's row state and a horizontal move
// only the mirrored board's, so a child costs one link and one distance
// read; the other distance is the parent's. The mirrored board itself is not
// needed: the tile that moves on it is MirrorMap of the tile that moves on
// the board.
#pragma once

#include <array>
#include <cstdint>

#include "model/snake_board.h"
#include "search/moves.h"
#include "tables/walking_distance.h"
#include "tessarion/tables.h"

namespace tessarion {

// The state numbers of the board and of its mirrored board.
struct WalkingDistanceStates {
  int state, mirroredState;
};

// The same with their distances.
struct WalkingDistanceCarry : WalkingDistanceStates {
  int distance, mirroredDistance;
  int Sum() const { return distance + mirroredDistance; }
};

// The parts of the walking-distance table a search reads.
struct WalkingDistanceLinks {
  const std::int8_t* distances;
  const std::array<std::int16_t, 4>* upLinks;
  const std::array<std::int16_t, 4>* downLinks;

  static WalkingDistanceLinks OfTable() {
    const WalkingDistanceTableRecord& t = WalkingDistanceTable();
    return {t.Distances.data(), t.UpLinks.data(), t.DownLinks.data()};
  }
  WalkingDistanceCarry Of(const Board& internal, const Board& mirrored) const {
    WalkingDistanceCarry carry;
    carry.state = WalkingDistanceIndex(internal);
    carry.mirroredState = WalkingDistanceIndex(mirrored);
    carry.distance = distances[carry.state];
    carry.mirroredDistance = distances[carry.mirroredState];
    return carry;
  }
  int Sum(const WalkingDistanceStates& states) const {
    return distances[states.state] + distances[states.mirroredState];
  }

  // The child's state numbers when `tile` (an internal label) moves against
  // the blank's direction kDir: a vertical move follows the board's link by
  // the tile's goal row, a horizontal one the mirrored board's. Returns the
  // number that changed.
  template <int kDir>
  TESSARION_ALWAYS_INLINE int Step(WalkingDistanceStates& states, int tile) const {
    if constexpr (kDir == kLeft || kDir == kRight)
      return states.mirroredState =
                 (kDir == kLeft ? upLinks : downLinks)[states.mirroredState][kMirroredRow[tile]];
    else
      return states.state = (kDir == kUp ? upLinks : downLinks)[states.state][kRow[tile]];
  }
  // The same with the distances, of which the changed one is read.
  template <int kDir>
  TESSARION_ALWAYS_INLINE void Step(WalkingDistanceCarry& carry, int tile) const {
    const int changed = distances[Step<kDir>(static_cast<WalkingDistanceStates&>(carry), tile)];
    (kDir == kLeft || kDir == kRight ? carry.mirroredDistance : carry.distance) = changed;
  }
};

// Checks builds: carried numbers against their computation from scratch.
void CheckWalkingDistanceStates(const WalkingDistanceStates& states, const Board& internal,
                                const Board& mirrored);
void CheckWalkingDistanceCarry(const WalkingDistanceLinks& links, const WalkingDistanceCarry& carry,
                               const Board& internal, const Board& mirrored);

struct WalkingDistanceBound : BoardMoves {
  struct Context {
    Board board;
    WalkingDistanceLinks links;
  };
  using Node = WalkingDistanceCarry;
  struct Plan {
    int tile;
    WalkingDistanceCarry child;
  };
  static constexpr bool kPlanAhead = false;
  static constexpr bool kWalkingDistance = true;

  static Node Start(Context& context, const Board& internal, const Board& mirrored,
                    const TableSet& /*tables*/) {
    context.board = internal;
    context.links = WalkingDistanceLinks::OfTable();
    return context.links.Of(internal, mirrored);
  }
  static int Value(const Context&, const Node& node) { return node.Sum(); }

  template <int kBlank, int kTo, int kDir>
  TESSARION_ALWAYS_INLINE static bool PlanChild(const Context& context, const Node& node,
                                                int remaining, Plan& plan) {
    plan.tile = context.board[kTo];
    plan.child = node;
    context.links.Step<kDir>(plan.child, plan.tile);
    return plan.child.Sum() <= remaining - 1;
  }
  TESSARION_ALWAYS_INLINE static bool Child(const Context&, const Node&, const Plan& plan, int,
                                            Node& child) {
    child = plan.child;
    return true;
  }
  static void CheckCarried(const Context& context, const Node& node) {
    CheckWalkingDistanceCarry(context.links, node, context.board, MirrorBoard(context.board));
  }
};

}  // namespace tessarion
