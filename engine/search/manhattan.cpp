// The Manhattan search carries the distance down the tree: a move changes
// only the moving tile's term, by one. The per-child sum of the design and
// this update give the same value (the tests compare them).
#include "search/manhattan.h"

#include <cstdlib>

#include "search/moves.h"
#include "search/parallel_iteration.h"

namespace tessarion {

namespace {

constexpr std::array<std::array<std::int8_t, 16>, 16> MakeCellDistance() {
  std::array<std::array<std::int8_t, 16>, 16> t{};
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      const int a = SnakeOrder[i], b = SnakeOrder[j];
      const int dr = a / 4 - b / 4, dc = a % 4 - b % 4;
      t[i][j] = static_cast<std::int8_t>((dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc));
    }
  return t;
}

constexpr auto kCellDistance = MakeCellDistance();

// kDelta[blank][d][tile]: change of the distance when `tile` moves from the
// neighbour of `blank` in direction d onto `blank`.
constexpr auto MakeDelta() {
  std::array<std::array<std::array<std::int8_t, 16>, 4>, 16> t{};
  for (int b = 0; b < 16; ++b)
    for (int d = 0; d < 4; ++d) {
      const int n = NeighbourTable[b][d];
      if (n < 0) continue;
      for (int tile = 1; tile < 16; ++tile)
        t[b][d][tile] = static_cast<std::int8_t>(kCellDistance[b][tile] - kCellDistance[n][tile]);
    }
  return t;
}

constexpr auto kDelta = MakeDelta();

// The board of the running iteration on this thread, changed in place and
// restored.
thread_local Board board_;

template <class Policy>
struct Nodes {
  template <int kBlank, int kLast>
  static void Expand(int remaining, int h) {
    // Entry checks; only a child with distance 0 is entered with 0 moves
    // left, so that is a goal leaf.
    if (EndsAtEntry<Policy>(kBlank, remaining)) return;
    ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() {
      const int tile = board_[kTo];
      const int hc = h + kDelta[kBlank][kDir][tile];
      // Enter when moves made + distance stay within the bound.
      if (hc >= remaining) return;
      const Slide slide(board_, kBlank, kTo, tile);
      Enter<Policy>(
          kBlank, remaining - 1,
          [&] {
            return ManhattanSearch::Item{board_, static_cast<std::int8_t>(kTo),
                                         static_cast<std::int8_t>(kDir), remaining - 1, hc};
          },
          [&] { Expand<kTo, kDir>(remaining - 1, hc); });
    });
  }
};

}  // namespace

constinit std::array<std::array<std::int8_t, 16>, 16> ManhattanCellDistance = kCellDistance;

void FillManhattanCellDistance() { ManhattanCellDistance = kCellDistance; }

int ManhattanDistance(const Board& board) {
  int h = 0;
  for (int i = 0; i < 16; ++i)
    if (board[i] != 0) h += ManhattanCellDistance[i][board[i]];
  return h;
}

template <class Policy>
void ManhattanSearch::Run(const Item& item) {
  board_ = item.board;
  ExpandAt<Nodes<Policy>>(item.blank, item.last, item.remaining, item.h);
}

ManhattanSearch::Item ManhattanSearch::Root(const Board& board, int blank, int last,
                                            int remaining) {
  return {board, static_cast<std::int8_t>(blank), static_cast<std::int8_t>(last), remaining,
          ManhattanDistance(board)};
}

void SearchManhattan(Board board, int blank, int last, int remaining) {
  RunIteration<ManhattanSearch>(ManhattanSearch::Root(board, blank, last, remaining), false);
}

void RunManhattanIteration(const Board& internal, bool split) {
  RunIteration<ManhattanSearch>(
      ManhattanSearch::Root(internal, BlankCell(internal), -1, SearchState.Bound), split);
}

}  // namespace tessarion
