#include "model/random_board.h"

#include <utility>

namespace tessarion {

namespace {
RandomSource processSource;
}

void SeedRandom(std::uint32_t seed) { processSource = RandomSource(seed); }

int RandomNumber() { return processSource.Next(); }

Board& RandomBoard(Board& board, GoalOrientation orientation, RandomSource& source) {
  for (int i = 0; i < 16; ++i) board[i] = static_cast<std::int8_t>(i);
  for (int n = 16; n >= 2; --n) std::swap(board[n - 1], board[source.Next() % n]);
  if (InversionParity(ToInternalBoard(board, orientation)) == 1) {
    // Exchange two tiles of the top row; the pair never holds the blank.
    if (board[0] != 0 && board[1] != 0)
      std::swap(board[0], board[1]);
    else
      std::swap(board[2], board[3]);
  }
  return board;
}

Board& RandomBoard(Board& board, GoalOrientation orientation) {
  return RandomBoard(board, orientation, processSource);
}

std::vector<Board> RandomPositions(std::size_t count, std::uint32_t seed, GoalOrientation goal) {
  RandomSource source(seed);
  std::vector<Board> boards(count);
  for (Board& board : boards) RandomBoard(board, goal, source);
  return boards;
}

}  // namespace tessarion
