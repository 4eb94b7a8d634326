/*
 * Computes the line codes and the bound from scratch, for a walk's root and for checking the
 * values carried move by move.
 */
#include "search/linear_conflict_bound.h"

#include <cassert>

namespace tessarion {

LineCodes LineCodesOf(const Board& board) {
  LineCodes codes{};
  for (int cell = 0; cell < 16; ++cell) {
    const int row = RowLine(cell), column = ColumnLine(cell);
    codes[row] = static_cast<std::int16_t>(codes[row] +
                                           kLineValue[row][board[cell]] * kDigitWeight[column - 4]);
    codes[column] = static_cast<std::int16_t>(codes[column] +
                                              kLineValue[column][board[cell]] * kDigitWeight[row]);
  }
  return codes;
}

int LinearConflictBoundOf(const Board& board) {
  int h = ManhattanDistance(board);
  // Four base-5 digits keep a code within 0 to 624, the table's range.
  for (const std::int16_t code : LineCodesOf(board)) h += kLineConflicts[code];
  return h;
}

void LinearConflictBound::CheckCarried([[maybe_unused]] const Context& context,
                                       [[maybe_unused]] const Node& node) {
  assert(context.line == LineCodesOf(context.board));
  assert(node.h == LinearConflictBoundOf(context.board));
}

}  // namespace tessarion
