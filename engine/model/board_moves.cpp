/*
 * Translates between sliding a tile and moving the blank. The queries find the blank, work out the
 * neighbouring cell and read the tile there; SlideTile uses them to change the board. A cell of -1
 * means none, and tile 0 means that nothing moves.
 */
#include <cstdint>
#include <optional>

#include "tessarion/board.h"

namespace tessarion {

namespace {

// The cell of the blank; -1 when there is none.
int FindBlank(const Board& board) {
  for (int c = 0; c < 16; ++c)
    if (board[c] == 0) return c;
  return -1;
}

// The cell the blank goes to, or -1 past the edge.
int Destination(int blank, BlankMove move) {
  // Cell 7 is row 1, column 3: down gives 11, right gives -1.
  const int row = blank / 4, column = blank % 4;
  switch (move) {
    case BlankMove::kUp: return row > 0 ? blank - 4 : -1;
    case BlankMove::kDown: return row < 3 ? blank + 4 : -1;
    case BlankMove::kLeft: return column > 0 ? blank - 1 : -1;
    case BlankMove::kRight: return column < 3 ? blank + 1 : -1;
  }
  return -1;
}

constexpr BlankMove kMoves[] = {BlankMove::kUp, BlankMove::kDown, BlankMove::kLeft,
                                BlankMove::kRight};

}  // namespace

// The enumerator's value is the index, so the enum must keep the order up, down, left, right from
// 0.
char BlankMoveLetter(BlankMove move) { return "UDLR"[static_cast<int>(move)]; }

std::optional<BlankMove> BlankMoveFromLetter(char letter) {
  for (const BlankMove move : kMoves)
    if (letter == BlankMoveLetter(move) || letter == BlankMoveLetter(move) - 'A' + 'a') return move;
  return std::nullopt;
}

int TileMovedBy(const Board& board, BlankMove move) {
  const int blank = FindBlank(board);
  const int to = blank < 0 ? -1 : Destination(blank, move);
  return to < 0 ? 0 : board[to];
}

std::optional<BlankMove> BlankMoveOf(const Board& board, int tile) {
  // Tile 0 must be refused here: TileMovedBy returns 0 for a move past the edge, which would
  // otherwise match.
  if (tile < 1 || tile > 15) return std::nullopt;
  for (const BlankMove move : kMoves)
    if (TileMovedBy(board, move) == tile) return move;
  return std::nullopt;
}

bool SlideTile(Board& board, int tile) {
  const std::optional<BlankMove> move = BlankMoveOf(board, tile);
  if (!move) return false;
  const int blank = FindBlank(board);
  const int from = Destination(blank, *move);
  // Copy the tile before its old cell is cleared, or it would be lost.
  board[blank] = board[from];
  board[from] = 0;
  return true;
}

}  // namespace tessarion
