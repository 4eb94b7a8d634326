// The moves a search tries from a cell, in direction order, without the one
// that undoes the previous move.
#pragma once

#include <array>
#include <cstdint>

#include "model/board.h"

namespace tessarion {

struct MoveList {
  std::int8_t count;
  std::int8_t to[4];
  std::int8_t dir[4];
};

constexpr std::array<std::array<MoveList, 5>, 16> MakeMoveLists() {
  std::array<std::array<MoveList, 5>, 16> t{};
  for (int blank = 0; blank < 16; ++blank)
    for (int last = -1; last < 4; ++last) {
      MoveList& m = t[blank][last + 1];
      for (int d = 0; d < 4; ++d) {
        if (IsReverseMove(d, last) || NeighbourTable[blank][d] < 0) continue;
        m.to[m.count] = NeighbourTable[blank][d];
        m.dir[m.count] = static_cast<std::int8_t>(d);
        ++m.count;
      }
    }
  return t;
}

// kMoveLists[blank][last + 1]
inline constexpr auto kMoveLists = MakeMoveLists();

// Goal row of a label on the board (kRow) and of its label on the mirrored
// board (kMirroredRow): the walking distance follows the goal rows of the
// tiles that move.
constexpr std::array<std::int8_t, 16> MakeGoalRows(bool mirrored) {
  std::array<std::int8_t, 16> rows{};
  for (int x = 0; x < 16; ++x)
    rows[x] = static_cast<std::int8_t>((mirrored ? MirrorMap[x] : x) / 4);
  return rows;
}
inline constexpr auto kRow = MakeGoalRows(false);
inline constexpr auto kMirroredRow = MakeGoalRows(true);

}  // namespace tessarion
