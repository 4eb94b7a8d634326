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
void Expand(int blank, int last, int remaining, int h) {
  // Entry checks.
  if (Policy::Stopped()) return;
  // Goal leaf: only a child with distance 0 is entered with 0 moves left.
  if (remaining == 0) {
    Policy::GoalLeaf(blank);
    return;
  }
  const MoveList& moves = kMoveLists[blank][last + 1];
  for (int i = 0; i < moves.count; ++i) {
    const int n = moves.to[i];
    const int d = moves.dir[i];
    const int tile = board_[n];
    const int hc = h + kDelta[blank][d][tile];
    // Enter when moves made + distance stay within the bound.
    if (hc < remaining) {
      Policy::Count(remaining - 1);
      Policy::MoveStack()[remaining] = static_cast<std::int8_t>(blank);
      board_[blank] = static_cast<std::int8_t>(tile);
      board_[n] = 0;
      if constexpr (Policy::kTopTree) {
        if (remaining - 1 == Policy::Cut())
          Policy::Add({board_, static_cast<std::int8_t>(n), static_cast<std::int8_t>(d),
                       remaining - 1, hc});
        else
          Expand<Policy>(n, d, remaining - 1, hc);
      } else {
        Expand<Policy>(n, d, remaining - 1, hc);
      }
      board_[n] = static_cast<std::int8_t>(tile);
      board_[blank] = 0;
    }
  }
}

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
  Expand<Policy>(item.blank, item.last, item.remaining, item.h);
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
