#include "model/random_board.h"

#include <utility>

namespace tessarion {

namespace {
std::uint32_t randomState = 1;
}

void SeedRandom(std::uint32_t seed) { randomState = seed; }

int RandomNumber() {
  // A linear congruential generator with the classic 15-bit output.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

Board& RandomBoard(Board& board, GoalOrientation orientation) {
  for (int i = 0; i < 16; ++i) board[i] = static_cast<std::int8_t>(i);
  for (int n = 16; n >= 2; --n) std::swap(board[n - 1], board[RandomNumber() % n]);
  if (InversionParity(ToInternalBoard(board, orientation)) == 1) {
    // Exchange two tiles of the top row; the pair never holds the blank.
    if (board[0] != 0 && board[1] != 0)
      std::swap(board[0], board[1]);
    else
      std::swap(board[2], board[3]);
  }
  return board;
}

}  // namespace tessarion
