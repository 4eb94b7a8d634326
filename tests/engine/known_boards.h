// Boards for the search tests: positions whose solutions and node counts
// are known, and boards made from random walks.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "model/snake_board.h"

namespace tessarion {
// The goals by short names in the tests.
inline constexpr GoalOrientation kUpperLeft = GoalOrientation::kUpperLeft;
inline constexpr GoalOrientation kLowerRight = GoalOrientation::kLowerRight;
// The goal of a number in a table of cases: 0 upper left, 1 lower right.
constexpr GoalOrientation Goal(int orientation) {
  return static_cast<GoalOrientation>(orientation);
}
// The other goal.
constexpr GoalOrientation Other(GoalOrientation goal) {
  return goal == kUpperLeft ? kLowerRight : kUpperLeft;
}
}  // namespace tessarion

namespace tessarion::testing {

// A board in the window's numbering from 16 numbers in reading order.
Board MakeBoard(std::initializer_list<int> cells);

// 20 moves under orientation 1 (262 Manhattan nodes).
inline const Board kTwentyMoves = MakeBoard({1, 2, 3, 4, 11, 9, 10, 7, 6, 13, 0, 8, 5, 14, 15, 12});
// 26 moves with two solutions under orientation 0.
inline const Board kTwentySixMoves =
    MakeBoard({1, 2, 6, 3, 4, 9, 7, 5, 12, 14, 8, 15, 13, 10, 11, 0});
// Two moves and one move from the goal of orientation 1.
inline const Board kTwoMoves = MakeBoard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12, 13, 14, 11, 15});
inline const Board kOneMove = MakeBoard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15});
// 80 moves (the most any position needs) under orientation 1: millions of
// nodes for every heuristic.
inline const Board kEightyMoves = MakeBoard({0, 12, 9, 13, 15, 11, 10, 14, 3, 7, 2, 5, 4, 8, 6, 1});

// The goal board of `orientation` after `moves` random moves of the blank
// (window numbering), never undoing the previous move.
Board RandomWalkBoard(GoalOrientation orientation, int moves, std::uint32_t seed);

// Plays `SolutionMoves` from entry SolutionLength - 1 down to 0 on the board
// (window numbering), each tile sliding into the blank beside it. Returns
// false when a tile has no blank beside it.
bool PlaySolution(Board& board);

}  // namespace tessarion::testing
