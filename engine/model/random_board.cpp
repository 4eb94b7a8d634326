#include "model/random_board.h"

#include <utility>

namespace tessarion {

Board& RandomBoard(Board& board, GoalOrientation goal, RandomSource& source) {
  for (int i = 0; i < 16; ++i) board[i] = static_cast<std::int8_t>(i);
  for (int n = 16; n >= 2; --n) std::swap(board[n - 1], board[source.Next() % n]);
  if (InversionParity(ToInternalBoard(board, goal)) == 1) {
    // Exchange two tiles of the top row; the pair never holds the blank.
    if (board[0] != 0 && board[1] != 0)
      std::swap(board[0], board[1]);
    else
      std::swap(board[2], board[3]);
  }
  return board;
}

}  // namespace tessarion
