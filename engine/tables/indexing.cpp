/*
 * Converts placements of consecutive tiles to mixed-radix indices and back; both directions count
 * a tile's cell among those the lower-labelled tiles leave free.
 */
#include "tables/indexing.h"

#include <array>

namespace tessarion {

std::int32_t RankGroup(const Board& board, int first, int last) {
  const int k = last - first + 1;
  int cellOf[8] = {};
  unsigned earlier[8] = {};
  unsigned mask = 0;
  for (int c = 0; c < 16; ++c) {
    const int i = board[c] - first;
    // As unsigned values, labels below first wrap to large numbers and fail too.
    if (static_cast<unsigned>(i) < static_cast<unsigned>(k)) {
      cellOf[i] = c;
      earlier[i] = mask;
      mask |= 1u << i;
    }
  }
  std::int32_t index = 0;
  // Tiles 1 and 2 on cells 3 and 5 give 3 * 15 + (5 - 1) = 49.
  for (int m = 0; m < k; ++m)
    index = index * (16 - m) + (cellOf[m] - PrefixBitCountTable[earlier[m]][m]);
  return index;
}

void UnrankGroup(Board& board, int first, int last, std::int32_t index) {
  const int k = last - first + 1;
  int digit[8] = {};
  // The least significant digit comes off first: 49 % 15 = 4, then 3.
  for (int r = 17 - k; r <= 16; ++r) {
    digit[16 - r] = index % r;
    index /= r;
  }
  board = Board{};
  unsigned used = 0;
  for (int m = 0; m < k; ++m) {
    // The digit counts the free cells to pass over.
    int skip = digit[m];
    int c = 0;
    for (;; ++c) {
      if (used & (1u << c)) continue;
      if (skip-- == 0) break;
    }
    used |= 1u << c;
    board[c] = static_cast<std::int8_t>(first + m);
  }
}

}  // namespace tessarion
