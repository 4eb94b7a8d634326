// The moves a search tries from a cell, in direction order, without the one
// that undoes the previous move.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "model/snake_board.h"

// Inlined into its caller whatever the optimiser thinks: the steps of the
// node loop must melt into one function per node.
#define TESSARION_ALWAYS_INLINE __attribute__((always_inline))

namespace tessarion {

struct MoveList {
  std::int8_t count;
  std::int8_t to[4];
  std::int8_t dir[4];
};

constexpr std::array<std::array<MoveList, 5>, 16> MakeMoveLists() {
  std::array<std::array<MoveList, 5>, 16> t{};
  for (int blank = 0; blank < 16; ++blank)
    for (int last = -1; last < 4; ++last) {
      MoveList& m = t[blank][last + 1];
      for (int d = 0; d < 4; ++d) {
        if (IsReverseMove(d, last) || NeighbourTable[blank][d] < 0) continue;
        m.to[m.count] = NeighbourTable[blank][d];
        m.dir[m.count] = static_cast<std::int8_t>(d);
        ++m.count;
      }
    }
  return t;
}

// kMoveLists[blank][last + 1]
inline constexpr auto kMoveLists = MakeMoveLists();

// Goal row of a label on the board (kRow) and of its label on the mirrored
// board (kMirroredRow): the walking distance follows the goal rows of the
// tiles that move.
constexpr std::array<std::int8_t, 16> MakeGoalRows(bool mirrored) {
  std::array<std::int8_t, 16> rows{};
  for (int x = 0; x < 16; ++x)
    rows[x] = static_cast<std::int8_t>((mirrored ? MirrorMap[x] : x) / 4);
  return rows;
}
inline constexpr auto kRow = MakeGoalRows(false);
inline constexpr auto kMirroredRow = MakeGoalRows(true);

// Slides `tile`, on cell `from`, onto the blank on cell `blank` (the cells
// are snake cells of the internal board), and back.
inline void SlideOntoBlank(Board& board, int blank, int from, int tile) {
  board[blank] = static_cast<std::int8_t>(tile);
  board[from] = 0;
}
inline void SlideOffBlank(Board& board, int blank, int from, int tile) {
  board[from] = static_cast<std::int8_t>(tile);
  board[blank] = 0;
}

// The moves of a bound that keeps the board alone: its context has the
// `board`, its plans the moving `tile`.
struct BoardMoves {
  template <int kBlank, int kTo, class Context, class Plan>
  TESSARION_ALWAYS_INLINE static void Move(Context& context, const Plan& plan) {
    SlideOntoBlank(context.board, kBlank, kTo, plan.tile);
  }
  template <int kBlank, int kTo, class Context, class Plan>
  TESSARION_ALWAYS_INLINE static void Unmove(Context& context, const Plan& plan) {
    SlideOffBlank(context.board, kBlank, kTo, plan.tile);
  }
};

// Searches that take the blank's cell and the last direction as template
// arguments know every node's moves at compile time and call their children
// directly.

// Calls visit.template operator()<to, direction>() for each move from kBlank
// after a move in direction kLast (-1 at the root), in direction order.
template <int kBlank, int kLast, class Visit>
TESSARION_ALWAYS_INLINE inline void ForEachMove(Visit&& visit) {
  static constexpr MoveList kMoves = kMoveLists[kBlank][kLast + 1];
  [&]<std::size_t... I>(std::index_sequence<I...>) TESSARION_ALWAYS_INLINE {
    (visit.template operator()<kMoves.to[I], kMoves.dir[I]>(), ...);
  }
  (std::make_index_sequence<kMoves.count>{});
}

// Calls Nodes::template Expand<blank, last>(args...) for a blank and a last
// direction known at run time.
template <class Nodes, class... Args>
void ExpandAt(int blank, int last, Args&&... args) {
  using Entry = decltype(&Nodes::template Expand<0, -1>);
  static constexpr auto kEntries = []<std::size_t... B>(std::index_sequence<B...>) {
    return std::array<std::array<Entry, 5>, 16>{
        {{&Nodes::template Expand<B, -1>, &Nodes::template Expand<B, 0>,
          &Nodes::template Expand<B, 1>, &Nodes::template Expand<B, 2>,
          &Nodes::template Expand<B, 3>}...}};
  }
  (std::make_index_sequence<16>{});
  kEntries[blank][last + 1](args...);
}

}  // namespace tessarion
