// The Manhattan distance as a bound (bound.h).
//
// The distance is carried down the tree: a move changes only the moving
// tile's term, by one, so a child costs one table read instead of sixteen.
#pragma once

#include <array>
#include <cstdint>

#include "model/snake_board.h"
#include "search/moves.h"
#include "tessarion/tables.h"

namespace tessarion {

// ManhattanCellDistance[i][j]: rows plus columns between snake cells i and
// j. Entry [cell][tile] is a tile's distance from its goal cell.
inline constexpr auto ManhattanCellDistance = [] {
  std::array<std::array<std::int8_t, 16>, 16> t{};
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      const int a = SnakeOrder[i], b = SnakeOrder[j];
      const int dr = a / 4 - b / 4, dc = a % 4 - b % 4;
      t[i][j] = static_cast<std::int8_t>((dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc));
    }
  return t;
}();

// Sum of the tiles' distances from their goal cells on an internal board.
int ManhattanDistance(const Board& board);

struct ManhattanBound : BoardMoves {
  struct Context {
    Board board;
  };
  struct Node {
    int h;
  };
  struct Plan {
    int tile;
    int h;
  };
  static constexpr bool kPlanAhead = false;
  static constexpr bool kWalkingDistance = false;

  // kDelta[blank][d][tile]: change of the distance when `tile` moves from the
  // neighbour of `blank` in direction d onto `blank`.
  static constexpr auto kDelta = [] {
    std::array<std::array<std::array<std::int8_t, 16>, 4>, 16> t{};
    for (int b = 0; b < 16; ++b)
      for (int d = 0; d < 4; ++d) {
        const int n = NeighbourTable[b][d];
        if (n < 0) continue;
        for (int tile = 1; tile < 16; ++tile)
          t[b][d][tile] = static_cast<std::int8_t>(ManhattanCellDistance[b][tile] -
                                                   ManhattanCellDistance[n][tile]);
      }
    return t;
  }();

  // A node of the internal board from scratch; the context takes the board.
  static Node Start(Context& context, const Board& internal, const Board& /*mirrored*/,
                    const TableSet& /*tables*/) {
    context.board = internal;
    return {ManhattanDistance(internal)};
  }

  template <int kBlank, int kTo, int kDir>
  TESSARION_ALWAYS_INLINE static bool PlanChild(const Context& context, const Node& node,
                                                int remaining, Plan& plan) {
    plan.tile = context.board[kTo];
    plan.h = node.h + kDelta[kBlank][kDir][plan.tile];
    // Enter when moves made + distance stay within the bound.
    return plan.h < remaining;
  }
  TESSARION_ALWAYS_INLINE static bool Child(const Context&, const Node&, const Plan& plan, int,
                                            Node& child) {
    child.h = plan.h;
    return true;
  }
  static int Value(const Context&, const Node& node) { return node.h; }
  // Checks builds: the carried distance against its computation from scratch.
  static void CheckCarried(const Context& context, const Node& node);
};

}  // namespace tessarion
