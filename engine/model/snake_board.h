// The internal board in snake order: the solver's numbering of a position,
// the moves of its node functions, the mirror and the solvability test.
//
// A position in the user's numbering (tessarion/board.h) lists the cells in
// reading order (cell = row * 4 + column) with the user's tile numbers. The
// solver and the tables work on the internal
// board: cells in snake order (row 0 left to right, row 1 right to left, ...)
// and tile labels chosen so that the internal goal is the identity for both
// goals.
#pragma once

#include <array>
#include <cstdint>

#include "tessarion/board.h"

namespace tessarion {

// Move directions of the blank inside the node functions, where they are
// template arguments and index NeighbourTable; everywhere else a move is the
// public BlankMove.
inline constexpr int kLeft = 0;
inline constexpr int kRight = 1;
inline constexpr int kUp = 2;
inline constexpr int kDown = 3;

// SnakeOrder[s] is the screen cell of snake cell s; the table is its own
// inverse.
inline constexpr std::array<std::int8_t, 16> SnakeOrder = {0, 1, 2,  3,  7,  6,  5,  4,
                                                           8, 9, 10, 11, 15, 14, 13, 12};

// MirrorMap[s] is the snake cell of snake cell s reflected about the main
// diagonal; its own inverse.
inline constexpr std::array<std::int8_t, 16> MirrorMap = {0, 7, 8,  15, 14, 9,  6, 1,
                                                          2, 5, 10, 13, 12, 11, 4, 3};

// NeighbourTable[s][d]: the snake cell reached from snake cell s in
// direction d, or -1 at the edge of the board.
inline constexpr std::int8_t NeighbourTable[16][4] = {
    {-1, 1, -1, 7},   {0, 2, -1, 6},    {1, 3, -1, 5},   {2, -1, -1, 4},
    {5, -1, 3, 11},   {6, 4, 2, 10},    {7, 5, 1, 9},    {-1, 6, 0, 8},
    {-1, 9, 7, 15},   {8, 10, 6, 14},   {9, 11, 5, 13},  {10, -1, 4, 12},
    {13, -1, 11, -1}, {14, 12, 10, -1}, {15, 13, 9, -1}, {-1, 14, 8, -1}};

// True when direction d undoes the move `last` (-1 at the root undoes nothing).
constexpr bool IsReverseMove(int d, int last) { return last != -1 && (d + last) % 4 == 1; }

// The identity board: the internal goal, and the upper-left goal.
constexpr Board IdentityBoard() {
  Board b{};
  for (int i = 0; i < 16; ++i) b[i] = static_cast<std::int8_t>(i);
  return b;
}

// A board in the user's numbering (cells in reading order) -> internal board (snake cells,
// internal labels). The argument is not changed.
Board ToInternalBoard(const Board& board, GoalOrientation goal);

// The board reflected about the main diagonal, every label passed through
// MirrorMap as well. Applying it twice gives the board back.
Board MirrorBoard(const Board& board);

// Index of the first cell holding 0, scanning 0..15; 0 when there is none.
int BlankCell(const Board& board);

// Parity (0 or 1) of the inversions among the non-blank entries. On an
// internal board, 0 means the goal can be reached.
int InversionParity(const Board& board);

}  // namespace tessarion
