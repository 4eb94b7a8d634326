/*
 * Reduces a board to counts of tiles per row and goal row, and searches those states breadth-first
 * from the solved one. Each newly found state takes the next number, so the numbering doubles as
 * the search queue. Board lookups then go from matrix to hash to state number to distance, with no
 * search.
 */
#include "tables/walking_distance.h"

#include <cassert>
#include <vector>

namespace tessarion {

namespace {

constexpr WalkingDistanceState kSolvedState = {3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4};
// By column: 19 + 20 * 14 + 700 * 4 + 24500 * 0 = 3099.
static_assert(WalkingDistanceHash(kSolvedState) == 3099);

// The blank is not counted, so its row sums to 3 and the others to 4.
int BlankRow(const WalkingDistanceState& s) {
  for (int r = 0; r < 4; ++r)
    if (s[r * 4] + s[r * 4 + 1] + s[r * 4 + 2] + s[r * 4 + 3] == 3) return r;
  return 0;
}

}  // namespace

WalkingDistanceState WalkingDistanceMatrix(const Board& board) {
  WalkingDistanceState s{};
  // Tile 5 on cell 2 adds to s[1]: row 0, goal row 1.
  for (int c = 0; c < 16; ++c)
    if (board[c] != 0) ++s[(c / 4) * 4 + board[c] / 4];
  return s;
}

WalkingDistanceTableRecord::WalkingDistanceTableRecord() {
  stateOfHash_.fill(-1);
  // The extra slot holds the candidate being tried once every state is numbered.
  std::vector<WalkingDistanceState> states(kWalkingDistanceStates + 1);
  for (auto& links : UpLinks) links.fill(-1);
  for (auto& links : DownLinks) links.fill(-1);

  states[0] = kSolvedState;
  const std::int32_t solvedHash = WalkingDistanceHash(kSolvedState);
  stateOfHash_[solvedHash] = 0;
  StateHashes[0] = solvedHash;
  Distances[0] = 0;
  int numbered = 1;

  // Numbers the state in the next free slot if it is new; returns its number.
  auto numberOf = [&](int depth) -> std::int16_t {
    const std::int32_t hash = WalkingDistanceHash(states[numbered]);
    // A known state keeps its number, and the next candidate overwrites the slot.
    if (stateOfHash_[hash] >= 0) return stateOfHash_[hash];
    const int n = numbered++;
    stateOfHash_[hash] = static_cast<std::int16_t>(n);
    StateHashes[n] = hash;
    Distances[n] = static_cast<std::int8_t>(depth);
    return static_cast<std::int16_t>(n);
  };

  int levelBegin = 0;
  for (int depth = 0; levelBegin < numbered; ++depth) {
    // Fixed before the loop, since numberOf appends the next level meanwhile.
    const int levelEnd = numbered;
    for (int i = levelBegin; i < levelEnd; ++i) {
      const int r = BlankRow(states[i]);
      if (r > 0) {
        for (int g = 0; g < 4; ++g) {
          if (states[i][(r - 1) * 4 + g] == 0) continue;
          states[numbered] = states[i];
          --states[numbered][(r - 1) * 4 + g];
          ++states[numbered][r * 4 + g];
          UpLinks[i][g] = numberOf(depth + 1);
        }
      }
      if (r < 3) {
        for (int g = 0; g < 4; ++g) {
          if (states[i][(r + 1) * 4 + g] == 0) continue;
          states[numbered] = states[i];
          --states[numbered][(r + 1) * 4 + g];
          ++states[numbered][r * 4 + g];
          DownLinks[i][g] = numberOf(depth + 1);
        }
      }
    }
    levelBegin = levelEnd;
  }
  assert(numbered == kWalkingDistanceStates);
}

int WalkingDistanceTableRecord::Index(const Board& board) const {
  const std::int16_t n = stateOfHash_[WalkingDistanceHash(WalkingDistanceMatrix(board))];
  // Every arrangement of fifteen tiles and a blank is one of the states.
  assert(n >= 0);
  return n;
}

const WalkingDistanceTableRecord& WalkingDistanceTable() {
  // Built in place: the record is two megabytes, too much for a stack.
  static const WalkingDistanceTableRecord table;
  return table;
}

int WalkingDistance(const Board& board) {
  const WalkingDistanceTableRecord& t = WalkingDistanceTable();
  // Each move is either vertical or horizontal, so the two counts add without overlap.
  return t.Distances[t.Index(board)] + t.Distances[t.Index(MirrorBoard(board))];
}

}  // namespace tessarion
