#include "tables/startup.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>

#include "model/random_board.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

std::int8_t* tables[kTableCount] = {};
std::int8_t* distances = nullptr;
bool initialised = false;

std::int8_t* Allocate(std::size_t bytes) {
  return static_cast<std::int8_t*>(AllocateTableMemory(bytes));
}

void Release(TableId id) {
  if (tables[id]) ReleaseTableMemory(tables[id], TableBytes(id));
  tables[id] = nullptr;
}

// Sum of the group tables at the ranks of one board.
int PatternSum(const Board& internal, std::span<const TableId> ids) {
  int sum = 0;
  for (TableId id : ids) {
    const TileGroup g = kTableGroups[id];
    sum += tables[id][RankGroup(internal, g.first, g.last)];
  }
  return sum;
}

int PatternReadout(HeuristicKind kind, const Board& board, GoalOrientation orientation) {
  const HeuristicInfo& h = Heuristic(kind);
  for (TableId id : h.TestedTables())
    if (!TableLoaded(id)) return -1;
  for (TableId id : h.Tables())
    if (TableAbsent(id)) return -1;
  const Board internal = ToInternalBoard(board, orientation);
  return std::max(PatternSum(internal, h.Tables()), PatternSum(MirrorBoard(internal), h.Tables()));
}

}  // namespace

std::int8_t* PatternTable(TableId id) { return tables[id]; }

bool TableAbsent(TableId id) { return tables[id] == nullptr; }

bool TableLoaded(TableId id) { return tables[id] != nullptr && tables[id][0] != 0; }

void ReleaseLargeTables() {
  Release(kTable1to7);
  Release(kTable8to15);
}

bool TablesInitialised() { return initialised; }

void ResetTablesForTesting() {
  for (int id = 0; id < kTableCount; ++id) Release(static_cast<TableId>(id));
  if (distances) {
    if (WalkingDistanceTable.Distances == distances) WalkingDistanceTable.Distances = nullptr;
    ReleaseTableMemory(distances, kWalkingDistanceStates);
    distances = nullptr;
  }
  initialised = false;
}

namespace {

// Allocation, the generator and the walking-distance table. The other fixed
// tables (indexing, Manhattan distances) are compile-time constants.
void AllocateAndBuildFixedTables() {
  // Step 1-3: allocate; only the 7-8 pair may fail, and then both are absent.
  distances = Allocate(kWalkingDistanceStates);
  for (int id = kTable1to5; id <= kTable10to15; ++id)
    tables[id] = Allocate(TableBytes(static_cast<TableId>(id)));
  try {
    tables[kTable1to7] = Allocate(TableBytes(kTable1to7));
    tables[kTable8to15] = Allocate(TableBytes(kTable8to15));
  } catch (const std::bad_alloc&) {
    ReleaseLargeTables();
  }

  // The generator and the walking-distance table.
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  BuildColumnCodeTables();
  BuildWalkingDistanceTable(distances);
}

}  // namespace

void InitialiseTables() {
  if (initialised) return;
  initialised = true;
  AllocateAndBuildFixedTables();

  // The pattern databases whose files are there.
  for (int id = kTable1to5; id <= kTable10to15; ++id) {
    const TileGroup g = kTableGroups[id];
    LoadOrBuildPatternDatabase(tables[id], g.first, g.last, true);
  }
  if (tables[kTable1to7] && tables[kTable8to15]) {
    LoadOrBuildLargePatternDatabase(tables[kTable1to7], 1, 7, true);
    LoadOrBuildLargePatternDatabase(tables[kTable8to15], 8, 15, true);
  }
}

void InitialiseTablesWithoutLoading() {
  if (initialised) return;
  initialised = true;
  AllocateAndBuildFixedTables();
}

std::vector<TableId> LoadTablesOf(HeuristicKind kind) {
  std::vector<TableId> missing;
  for (TableId id : Heuristic(kind).Tables()) {
    if (TableAbsent(id)) {
      missing.push_back(id);
      continue;
    }
    if (!TableLoaded(id)) {
      const TileGroup g = kTableGroups[id];
      if (g.Size() <= 6)
        LoadOrBuildPatternDatabase(tables[id], g.first, g.last, true);
      else
        LoadOrBuildLargePatternDatabase(tables[id], g.first, g.last, true);
    }
    if (!TableLoaded(id)) missing.push_back(id);
  }
  return missing;
}

int ManhattanReadout(const Board& board, GoalOrientation orientation) {
  int sum = 0;
  for (int c = 0; c < 16; ++c) {
    const int t = board[c];
    if (t == 0) continue;
    const int g = orientation == 0 ? t : t - 1;
    sum += std::abs(c / 4 - g / 4) + std::abs(c % 4 - g % 4);
  }
  return sum;
}

int WalkingDistanceReadout(const Board& board, GoalOrientation orientation) {
  if (WalkingDistanceTable.Distances == nullptr) return 0;
  return WalkingDistance(ToInternalBoard(board, orientation));
}

int Pdb555Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kWdPdb555, board, orientation);
}

int Pdb636Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kWdPdb636, board, orientation);
}

int Pdb78Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kPdb78, board, orientation);
}

int Readout(HeuristicKind kind, const Board& board, GoalOrientation orientation) {
  switch (kind) {
    case HeuristicKind::kManhattan: return ManhattanReadout(board, orientation);
    case HeuristicKind::kWalkingDistance: return WalkingDistanceReadout(board, orientation);
    default: break;
  }
  const int value = PatternReadout(kind, board, orientation);
  if (value == -1 || !Heuristic(kind).readoutAtLeastWalkingDistance) return value;
  return std::max(value, WalkingDistanceReadout(board, orientation));
}

}  // namespace tessarion
