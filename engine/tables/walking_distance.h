// The walking-distance table.
//
// The walking distance of a position counts the vertical moves needed when
// tiles are told apart only by their goal row, plus the horizontal moves when
// only their goal column matters (the vertical count of the mirrored board).
// All 24964 row states are numbered by a breadth-first search from the solved
// state, with the distance of each and the state that follows every vertical
// move, so the searches carry state numbers along links instead of looking
// at the board. (Walking distance: Ken'ichiro Takahashi, 2002.)
#pragma once

#include <array>
#include <cstdint>

#include "model/snake_board.h"
#include "tessarion/events.h"

namespace tessarion {

inline constexpr int kWalkingDistanceStates = 24964;

// A row state: entry [r][g] counts the tiles in row r whose goal row is g,
// stored row by row. The blank is not counted.
using WalkingDistanceState = std::array<std::int8_t, 16>;

struct WalkingDistanceTableRecord {
  // Hash of every state number.
  std::array<std::int32_t, kWalkingDistanceStates> StateHashes;
  // Vertical moves from each state to the solved one (memory of the
  // start-up; nullptr before the first build).
  std::int8_t* Distances;
  // [i][g]: the state after a tile of goal row g moves down from the row
  // above the blank (UpLinks) or up from the row below (DownLinks); -1 when
  // there is no such tile or row.
  std::array<std::array<std::int16_t, 4>, kWalkingDistanceStates> UpLinks;
  std::array<std::array<std::int16_t, 4>, kWalkingDistanceStates> DownLinks;
};

extern WalkingDistanceTableRecord WalkingDistanceTable;

// Ordinals of the columns of a state: ColumnCodeTable3[a*64 + b*16 + c*4 + d]
// for a + b + c + d = 3, ColumnCodeTable4[a*125 + b*25 + c*5 + d] for 4.
extern std::array<std::uint8_t, 256> ColumnCodeTable3;
extern std::array<std::uint8_t, 625> ColumnCodeTable4;

// Fills the two column-code tables; runs before anything hashes a state.
void BuildColumnCodeTables();

// Numbers every state (discovery order), fills StateHashes, the links and
// the 24964 entries of `distances`, which becomes WalkingDistanceTable's
// Distances. Pumps events once per level.
void BuildWalkingDistanceTable(std::int8_t* distances, EventSink& events);

// Builds the column codes and the table once per process, in memory of its
// own; later calls (from any thread) wait for that build and return.
void EnsureWalkingDistanceTable(EventSink& events = NoEvents());

// The row state of an internal board.
WalkingDistanceState WalkingDistanceMatrix(const Board& board);
// Mixed-radix code of a state's four columns, below 857500; the solved state
// has 3099.
std::int32_t WalkingDistanceHash(const WalkingDistanceState& state);

// The state number of an internal board; 0 when there is none.
int WalkingDistanceIndex(const Board& board);

// Distances of the board's state plus its mirrored board's.
int WalkingDistance(const Board& board);

}  // namespace tessarion
