// Numbering of the placements of a run of tiles on the 16 cells.
//
// A placement of the tiles first..last (k of them) is a mixed-radix number:
// the digit of each tile is the position of its cell among the cells that
// the group's lower-labelled tiles leave free, the digit of tile `first` most
// significant, radices 16, 15, 14, ... The pattern-database files store their
// entries in this order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "model/snake_board.h"

namespace tessarion {

// The tiles with the consecutive labels first..last, 1 <= first, k <= 8.
struct TileGroup {
  int first;
  int last;
  constexpr int Size() const { return last - first + 1; }
  constexpr bool Contains(int tile) const { return tile >= first && tile <= last; }
  friend constexpr bool operator==(const TileGroup&, const TileGroup&) = default;
};

// n (n-1) ... (n-k+1); 1 when k = 0, 0 when k > n.
constexpr std::int64_t FallingFactorial(int n, int k) {
  if (k > n) return 0;
  std::int64_t f = 1;
  for (int i = 0; i < k; ++i) f *= n - i;
  return f;
}

// Placements of k tiles on 16 cells: 16, 240, ..., 518918400 for k = 1..8.
constexpr std::int32_t GroupTableSize(int k) {
  return static_cast<std::int32_t>(FallingFactorial(16, k));
}

// FallingFactorialTable[n][k] = FallingFactorial(n, k), n < 16, k < 8.
inline constexpr auto FallingFactorialTable = [] {
  std::array<std::array<std::int32_t, 8>, 16> t{};
  for (int n = 0; n < 16; ++n)
    for (int k = 0; k < 8; ++k) t[n][k] = static_cast<std::int32_t>(FallingFactorial(n, k));
  return t;
}();

// PrefixBitCountTable[v][j] = set bits of v among bits 0..j.
inline constexpr auto PrefixBitCountTable = [] {
  std::array<std::array<std::uint8_t, 8>, 256> t{};
  for (unsigned v = 0; v < 256; ++v)
    for (unsigned j = 0; j < 8; ++j)
      t[v][j] = static_cast<std::uint8_t>(std::popcount(v & ((2u << j) - 1)));
  return t;
}();

// Weight of tile x's digit in the rank of the group: the product of the
// radices after it.
constexpr std::int32_t DigitWeight(TileGroup group, int x) {
  const int m = x - group.first;
  return static_cast<std::int32_t>(FallingFactorial(15 - m, group.Size() - 1 - m));
}

// The index of the cells that hold tiles first..last; every tile of the group
// must be on the board. Other tiles and the blank are ignored.
std::int32_t RankGroup(const Board& board, int first, int last);

// Clears the board and puts tiles first..last on the cells that `index`
// (0 <= index < GroupTableSize) denotes.
void UnrankGroup(Board& board, int first, int last, std::int32_t index);

}  // namespace tessarion
