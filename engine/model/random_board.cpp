#include "model/random_board.h"

#include <utility>

namespace tessarion {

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

PositionGenerator::PositionGenerator(std::uint32_t seed, GoalOrientation goal)
    : state_(seed), goal_(goal) {}

Board PositionGenerator::Next() { return Next(goal_); }

Board PositionGenerator::Next(GoalOrientation goal) {
  RandomSource source(state_);
  Board board{};
  RandomBoard(board, goal, source);
  state_ = source.State();
  return board;
}

int PositionGenerator::Draw(int n) {
  // The generator gives 15 bits a number: draws past the last whole
  // multiple of n are repeated, so that every choice is as likely.
  RandomSource source(state_);
  const int limit = 32768 - 32768 % n;
  int r;
  do {
    r = source.Next();
  } while (r >= limit);
  state_ = source.State();
  return r % n;
}

Board PositionGenerator::NextWalk(std::uint64_t moves) {
  Board board = GoalBoard(goal_);
  int blank = goal_ == GoalOrientation::kUpperLeft ? 0 : 15;
  int previous = -1;
  for (std::uint64_t m = 0; m < moves; ++m) {
    int choices[4];
    int n = 0;
    const int row = blank / 4, column = blank % 4;
    for (const int next : {row > 0 ? blank - 4 : -1, row < 3 ? blank + 4 : -1,
                           column > 0 ? blank - 1 : -1, column < 3 ? blank + 1 : -1})
      if (next != -1 && next != previous) choices[n++] = next;
    const int next = choices[Draw(n)];
    board[blank] = board[next];
    board[next] = 0;
    previous = blank;
    blank = next;
  }
  return board;
}

std::vector<Board> RandomPositions(std::size_t count, std::uint32_t seed, GoalOrientation goal) {
  PositionGenerator generator(seed, goal);
  std::vector<Board> boards(count);
  for (Board& board : boards) board = generator.Next();
  return boards;
}

}  // namespace tessarion
