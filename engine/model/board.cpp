#include "model/board.h"

namespace tessarion {

Board GoalBoard(GoalOrientation orientation) {
  Board b{};
  for (int c = 0; c < 16; ++c)
    b[c] = static_cast<std::int8_t>(orientation == GoalOrientation::kLowerRight ? (c + 1) % 16 : c);
  return b;
}

Board ToInternalBoard(const Board& board, GoalOrientation orientation) {
  Board t = board;
  if (orientation == GoalOrientation::kLowerRight) {
    // Turn by 180 degrees and relabel tile k as 16 - k; the blank stays 0.
    for (int i = 0; i < 16; ++i) t[i] = static_cast<std::int8_t>((16 - board[15 - i]) % 16);
  }
  Board internal{};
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
  int count = 0;
  for (int i = 0; i < 15; ++i) {
    if (board[i] == 0) continue;
    for (int j = i + 1; j < 16; ++j)
      if (board[j] != 0 && board[i] > board[j]) ++count;
  }
  return count % 2;
}

bool IsPermutation(const Board& board) {
  unsigned seen = 0;
  for (int c = 0; c < 16; ++c) {
    if (board[c] < 0 || board[c] > 15) return false;
    seen |= 1u << board[c];
  }
  return seen == 0xFFFFu;
}

std::string_view GoalName(GoalOrientation goal) {
  return goal == GoalOrientation::kUpperLeft ? "upper-left" : "lower-right";
}

std::optional<GoalOrientation> GoalFromName(std::string_view name) {
  for (const GoalOrientation goal : {GoalOrientation::kUpperLeft, GoalOrientation::kLowerRight})
    if (name == GoalName(goal)) return goal;
  return std::nullopt;
}

bool IsSolvable(const Board& board, GoalOrientation goal) {
  return IsPermutation(board) && InversionParity(ToInternalBoard(board, goal)) == 0;
}

}  // namespace tessarion
