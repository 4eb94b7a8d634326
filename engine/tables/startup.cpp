#include "tables/startup.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>

#include "model/random_board.h"
#include "search/manhattan.h"
#include "search/search_state.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

std::int8_t* tables[kTableCount] = {};
std::int8_t* distances = nullptr;
bool initialised = false;

std::size_t TableBytes(TableId id) {
  const TableGroup g = kTableGroups[id];
  return static_cast<std::size_t>(GroupTableSize(g.last - g.first + 1));
}

std::int8_t* Allocate(std::size_t bytes) {
  return static_cast<std::int8_t*>(AllocateTableMemory(bytes));
}

void Release(TableId id) {
  if (tables[id]) ReleaseTableMemory(tables[id], TableBytes(id));
  tables[id] = nullptr;
}

// Sum of the group tables at the ranks of one board.
int PatternSum(const Board& internal, std::initializer_list<TableId> ids) {
  int sum = 0;
  for (TableId id : ids) {
    const TableGroup g = kTableGroups[id];
    sum += tables[id][RankGroup(internal, g.first, g.last)];
  }
  return sum;
}

int PatternReadout(const Board& board, GoalOrientation orientation,
                   std::initializer_list<TableId> tested, std::initializer_list<TableId> used) {
  for (TableId id : tested)
    if (!TableLoaded(id)) return -1;
  for (TableId id : used)
    if (TableAbsent(id)) return -1;
  const Board internal = ToInternalBoard(board, orientation);
  return std::max(PatternSum(internal, used), PatternSum(MirrorBoard(internal), used));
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

// Steps 1 to 9 of the start-up.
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

  // Steps 4-9: the generator and the fixed tables.
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  FillFallingFactorialTable();
  BuildColumnCodeTables();
  BuildWalkingDistanceTable(distances);
  FillManhattanCellDistance();
  FillPrefixBitCountTable();
}

}  // namespace

void InitialiseTables() {
  if (initialised) return;
  initialised = true;
  AllocateAndBuildFixedTables();

  // Steps 10-11: the pattern databases whose files are there.
  for (int id = kTable1to5; id <= kTable10to15; ++id) {
    const TableGroup g = kTableGroups[id];
    LoadOrBuildPatternDatabase(tables[id], g.first, g.last, true);
  }
  if (tables[kTable1to7] && tables[kTable8to15]) {
    LoadOrBuildLargePatternDatabase(tables[kTable1to7], 1, 7, true);
    LoadOrBuildLargePatternDatabase(tables[kTable8to15], 8, 15, true);
  }

  SearchState.NodeCount = 0;
}

void InitialiseTablesWithoutLoading() {
  if (initialised) return;
  initialised = true;
  AllocateAndBuildFixedTables();
  SearchState.NodeCount = 0;
}

std::vector<TableId> TablesOf(int heuristicKind) {
  switch (heuristicKind) {
    case 2: return {kTable1to5, kTable6to10, kTable11to15};
    case 3: return {kTable1to6, kTable7to9, kTable10to15};
    case 4: return {kTable1to7, kTable8to15};
    default: return {};
  }
}

std::vector<TableId> LoadTablesOf(int heuristicKind) {
  std::vector<TableId> missing;
  for (TableId id : TablesOf(heuristicKind)) {
    if (TableAbsent(id)) {
      missing.push_back(id);
      continue;
    }
    if (!TableLoaded(id)) {
      const TableGroup g = kTableGroups[id];
      if (g.last - g.first + 1 <= 6)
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
  return PatternReadout(board, orientation, {kTable1to5, kTable6to10},
                        {kTable1to5, kTable6to10, kTable11to15});
}

int Pdb636Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(board, orientation, {kTable1to6, kTable10to15},
                        {kTable1to6, kTable7to9, kTable10to15});
}

int Pdb78Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(board, orientation, {kTable1to7, kTable8to15}, {kTable1to7, kTable8to15});
}

}  // namespace tessarion
