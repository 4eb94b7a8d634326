#include "tables/walking_distance.h"

#include <mutex>
#include <vector>

namespace tessarion {

WalkingDistanceTableRecord WalkingDistanceTable{};
std::array<std::uint8_t, 256> ColumnCodeTable3{};
std::array<std::uint8_t, 625> ColumnCodeTable4{};

namespace {

constexpr std::int32_t kHashCount = 20 * 35 * 35 * 35;  // 857500

// State number of every hash, -1 when unseen: the build's visited set, kept
// so that looking a board up is one read. It gives the same numbers as a
// search of StateHashes from number 0.
std::vector<std::int16_t> stateOfHash;

constexpr WalkingDistanceState kSolvedState = {3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 4};

int BlankRow(const WalkingDistanceState& s) {
  for (int r = 0; r < 4; ++r)
    if (s[r * 4] + s[r * 4 + 1] + s[r * 4 + 2] + s[r * 4 + 3] == 3) return r;
  return 0;
}

}  // namespace

void BuildColumnCodeTables() {
  int ordinal = 0;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3 - a; ++b)
      for (int c = 0; c <= 3 - a - b; ++c) {
        const int d = 3 - a - b - c;
        ColumnCodeTable3[a * 64 + b * 16 + c * 4 + d] = static_cast<std::uint8_t>(ordinal++);
      }
  ordinal = 0;
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4 - a; ++b)
      for (int c = 0; c <= 4 - a - b; ++c) {
        const int d = 4 - a - b - c;
        ColumnCodeTable4[a * 125 + b * 25 + c * 5 + d] = static_cast<std::uint8_t>(ordinal++);
      }
}

std::int32_t WalkingDistanceHash(const WalkingDistanceState& s) {
  auto code3 = [&](int g) {
    return ColumnCodeTable3[s[g] * 64 + s[4 + g] * 16 + s[8 + g] * 4 + s[12 + g]];
  };
  auto code4 = [&](int g) {
    return ColumnCodeTable4[s[g] * 125 + s[4 + g] * 25 + s[8 + g] * 5 + s[12 + g]];
  };
  return code3(0) + 20 * code4(1) + 700 * code4(2) + 24500 * code4(3);
}

WalkingDistanceState WalkingDistanceMatrix(const Board& board) {
  WalkingDistanceState s{};
  for (int c = 0; c < 16; ++c)
    if (board[c] != 0) ++s[(c / 4) * 4 + board[c] / 4];
  return s;
}

void BuildWalkingDistanceTable(std::int8_t* distances, EventSink& events) {
  WalkingDistanceTableRecord& t = WalkingDistanceTable;
  t.Distances = distances;
  stateOfHash.assign(kHashCount, -1);
  std::vector<WalkingDistanceState> states(kWalkingDistanceStates + 1);
  for (auto& links : t.UpLinks) links.fill(-1);
  for (auto& links : t.DownLinks) links.fill(-1);

  states[0] = kSolvedState;
  const std::int32_t solvedHash = WalkingDistanceHash(kSolvedState);
  stateOfHash[solvedHash] = 0;
  t.StateHashes[0] = solvedHash;
  distances[0] = 0;
  int numbered = 1;

  // Numbers the state in the next free slot if it is new; returns its number.
  auto numberOf = [&](int depth) -> std::int16_t {
    const std::int32_t hash = WalkingDistanceHash(states[numbered]);
    if (stateOfHash[hash] >= 0) return stateOfHash[hash];
    const int n = numbered++;
    stateOfHash[hash] = static_cast<std::int16_t>(n);
    t.StateHashes[n] = hash;
    distances[n] = static_cast<std::int8_t>(depth);
    return static_cast<std::int16_t>(n);
  };

  int levelBegin = 0;
  for (int depth = 0; levelBegin < numbered; ++depth) {
    const int levelEnd = numbered;
    // One event pump per level keeps the window live; the whole build takes
    // a few milliseconds.
    events.Pump();
    for (int i = levelBegin; i < levelEnd; ++i) {
      const int r = BlankRow(states[i]);
      if (r > 0) {
        for (int g = 0; g < 4; ++g) {
          if (states[i][(r - 1) * 4 + g] == 0) continue;
          states[numbered] = states[i];
          --states[numbered][(r - 1) * 4 + g];
          ++states[numbered][r * 4 + g];
          t.UpLinks[i][g] = numberOf(depth + 1);
        }
      }
      if (r < 3) {
        for (int g = 0; g < 4; ++g) {
          if (states[i][(r + 1) * 4 + g] == 0) continue;
          states[numbered] = states[i];
          --states[numbered][(r + 1) * 4 + g];
          ++states[numbered][r * 4 + g];
          t.DownLinks[i][g] = numberOf(depth + 1);
        }
      }
    }
    levelBegin = levelEnd;
  }
}

void EnsureWalkingDistanceTable(EventSink& events) {
  static std::once_flag once;
  static std::array<std::int8_t, kWalkingDistanceStates> distances;
  std::call_once(once, [&] {
    BuildColumnCodeTables();
    BuildWalkingDistanceTable(distances.data(), events);
  });
}

int WalkingDistanceIndex(const Board& board) {
  if (stateOfHash.empty()) return 0;
  const std::int16_t n = stateOfHash[WalkingDistanceHash(WalkingDistanceMatrix(board))];
  return n < 0 ? 0 : n;
}

int WalkingDistance(const Board& board) {
  const std::int8_t* d = WalkingDistanceTable.Distances;
  return d[WalkingDistanceIndex(board)] + d[WalkingDistanceIndex(MirrorBoard(board))];
}

}  // namespace tessarion
