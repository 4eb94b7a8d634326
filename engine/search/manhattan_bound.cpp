/*
 * Computes the distance from scratch, for the root and for checking carried values.
 */
#include "search/manhattan_bound.h"

#include <cassert>

namespace tessarion {

int ManhattanDistance(const Board& board) {
  int h = 0;
  // The blank is skipped: counting it could overestimate the moves left.
  for (int i = 0; i < 16; ++i)
    if (board[i] != 0) h += ManhattanCellDistance[i][board[i]];
  return h;
}

void ManhattanBound::CheckCarried([[maybe_unused]] const Context& context,
                                  [[maybe_unused]] const Node& node) {
  assert(node.h == ManhattanDistance(context.board));
}

}  // namespace tessarion
