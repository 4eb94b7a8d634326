/*
 * Converts boards to the solver's snake numbering, mirrors them and tests solvability by counting
 * inversions.
 */
#include "model/snake_board.h"

namespace tessarion {

Board ToInternalBoard(const Board& board, GoalOrientation goal) {
  Board t = board;
  if (goal == GoalOrientation::kLowerRight) {
    // Turn by 180 degrees and relabel tile k as 16 - k; the blank stays 0.
    for (int i = 0; i < 16; ++i) t[i] = static_cast<std::int8_t>((16 - board[15 - i]) % 16);
  }
  Board internal{};
  // Cells and labels both go through SnakeOrder, so an identity t stays the identity: internal[4]
  // = SnakeOrder[t[7]] = 4.
  for (int s = 0; s < 16; ++s)
    internal[s] = SnakeOrder[static_cast<std::size_t>(t[SnakeOrder[s]] & 15)];
  return internal;
}

Board MirrorBoard(const Board& board) {
  Board m{};
  for (int s = 0; s < 16; ++s) m[s] = MirrorMap[static_cast<std::size_t>(board[MirrorMap[s]] & 15)];
  return m;
}

int BlankCell(const Board& board) {
  for (int c = 0; c < 16; ++c)
    if (board[c] == 0) return c;
  return 0;
}

int InversionParity(const Board& board) {
  // The blank is left out because its moves then keep the parity: along the snake no tile changes
  // order, and a vertical move carries a tile past 0, 2, 4 or 6 others.
  int count = 0;
  for (int i = 0; i < 15; ++i) {
    if (board[i] == 0) continue;
    for (int j = i + 1; j < 16; ++j)
      if (board[j] != 0 && board[i] > board[j]) ++count;
  }
  return count % 2;
}

}  // namespace tessarion
