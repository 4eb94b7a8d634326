/*
 * Builds boards from lists or seeded random walks and plays found solutions back on them, so that
 * tests can check a solution move by move.
 */
#include "known_boards.h"

#include <cstdlib>
#include <random>

#include "test_session.h"

namespace tessarion::testing {

Board MakeBoard(std::initializer_list<int> cells) {
  Board b{};
  int i = 0;
  for (int c : cells) b[i++] = static_cast<std::int8_t>(c);
  return b;
}

Board RandomWalkBoard(GoalOrientation orientation, int moves, std::uint32_t seed) {
  std::mt19937 random(seed);
  Board b = GoalBoard(orientation);
  int blank = 0;
  while (b[blank] != 0) ++blank;
  int previous = -1;
  const int steps[4] = {-1, 1, -4, 4};
  // Only accepted steps count; a refused one draws again, so the walk has exactly `moves` moves.
  for (int m = 0; m < moves;) {
    const int d = static_cast<int>(random() % 4);
    const int to = blank + steps[d];
    if (to < 0 || to > 15) continue;
    // Steps of one must not wrap around a row's end: from cell 4, a step of -1 would land on cell
    // 3 in the row above.
    if ((d == 0 && blank % 4 == 0) || (d == 1 && blank % 4 == 3)) continue;
    if (to == previous) continue;
    b[blank] = b[to];
    b[to] = 0;
    previous = blank;
    blank = to;
    ++m;
  }
  return b;
}

bool PlaySolution(Board& board) {
  for (int k = SolutionLength - 1; k >= 0; --k) {
    int c = 0;
    while (c < 16 && board[c] != SolutionMoves[k]) ++c;
    if (c == 16) return false;
    int blank = 0;
    while (board[blank] != 0) ++blank;
    const int dr = std::abs(c / 4 - blank / 4), dc = std::abs(c % 4 - blank % 4);
    if (dr + dc != 1) return false;
    board[blank] = board[c];
    board[c] = 0;
  }
  return true;
}

}  // namespace tessarion::testing
