// The walking-distance table.
//
// The walking distance of a position counts the vertical moves needed when
// tiles are told apart only by their goal row, plus the horizontal moves when
// only their goal column matters (the vertical count of the mirrored board).
// All 24964 row states are numbered by a breadth-first search from the solved
// state, with the distance of each and the state that follows every vertical
// move, so the searches carry state numbers along links instead of looking
// at the board. (Walking distance: Ken'ichiro Takahashi, 2002.)
//
// The table is built once, on first use, and never changes after: the one
// way to it is WalkingDistanceTable(), which gives a const object.
#pragma once

#include <array>
#include <cstdint>

#include "model/snake_board.h"

namespace tessarion {

inline constexpr int kWalkingDistanceStates = 24964;

// A row state: entry [r][g] counts the tiles in row r whose goal row is g,
// stored row by row. The blank is not counted.
using WalkingDistanceState = std::array<std::int8_t, 16>;

// Ordinals of the columns of a state: ColumnCodeTable3[a*64 + b*16 + c*4 + d]
// for a + b + c + d = 3, ColumnCodeTable4[a*125 + b*25 + c*5 + d] for 4.
inline constexpr auto ColumnCodeTable3 = [] {
  std::array<std::uint8_t, 256> codes{};
  int ordinal = 0;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3 - a; ++b)
      for (int c = 0; c <= 3 - a - b; ++c)
        codes[a * 64 + b * 16 + c * 4 + (3 - a - b - c)] = static_cast<std::uint8_t>(ordinal++);
  return codes;
}();
inline constexpr auto ColumnCodeTable4 = [] {
  std::array<std::uint8_t, 625> codes{};
  int ordinal = 0;
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4 - a; ++b)
      for (int c = 0; c <= 4 - a - b; ++c)
        codes[a * 125 + b * 25 + c * 5 + (4 - a - b - c)] = static_cast<std::uint8_t>(ordinal++);
  return codes;
}();

// Mixed-radix code of a state's four columns, below kWalkingDistanceHashes;
// the solved state has 3099.
constexpr std::int32_t WalkingDistanceHash(const WalkingDistanceState& s) {
  const auto code3 = [&](int g) {
    return ColumnCodeTable3[s[g] * 64 + s[4 + g] * 16 + s[8 + g] * 4 + s[12 + g]];
  };
  const auto code4 = [&](int g) {
    return ColumnCodeTable4[s[g] * 125 + s[4 + g] * 25 + s[8 + g] * 5 + s[12 + g]];
  };
  return code3(0) + 20 * code4(1) + 700 * code4(2) + 24500 * code4(3);
}
inline constexpr std::int32_t kWalkingDistanceHashes = 20 * 35 * 35 * 35;  // 857500

// The row state of an internal board.
WalkingDistanceState WalkingDistanceMatrix(const Board& board);

class WalkingDistanceTableRecord {
 public:
  // Hash of every state number.
  std::array<std::int32_t, kWalkingDistanceStates> StateHashes;
  // Vertical moves from each state to the solved one.
  std::array<std::int8_t, kWalkingDistanceStates> Distances;
  // [i][g]: the state after a tile of goal row g moves down from the row
  // above the blank (UpLinks) or up from the row below (DownLinks); -1 when
  // there is no such tile or row.
  std::array<std::array<std::int16_t, 4>, kWalkingDistanceStates> UpLinks;
  std::array<std::array<std::int16_t, 4>, kWalkingDistanceStates> DownLinks;

  // The state number of an internal board (every board has one).
  int Index(const Board& board) const;

 private:
  friend const WalkingDistanceTableRecord& WalkingDistanceTable();
  // Numbers every state in discovery order and fills the table.
  WalkingDistanceTableRecord();

  // State number of every hash, -1 for a hash of no state: the build's
  // visited set, kept so that looking a board up is one read. It gives the
  // same numbers as a search of StateHashes from number 0.
  std::array<std::int16_t, kWalkingDistanceHashes> stateOfHash_;
};

// The table: built by the first call (from any thread; calls meanwhile wait
// for it), the same object ever after. A few milliseconds.
const WalkingDistanceTableRecord& WalkingDistanceTable();

// The state number of an internal board.
inline int WalkingDistanceIndex(const Board& board) { return WalkingDistanceTable().Index(board); }

// Distances of the board's state plus its mirrored board's.
int WalkingDistance(const Board& board);

}  // namespace tessarion
