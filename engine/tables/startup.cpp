/*
 * Keeps one table set for the whole process and works out the lower bounds of a board from it. The
 * set is made on first use; InitialiseTables then reserves memory before it loads any file, and
 * runs its steps once until ResetTablesForTesting clears the flag. The pattern read-outs share
 * PatternReadout, which answers -1 when a table cannot be used. Readout picks between that path,
 * Manhattan distance and walking distance by the heuristic's own rule.
 */
#include "tables/startup.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "model/random_board.h"
#include "search/search_state.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/walking_distance.h"
#include "tessarion/solve.h"

namespace tessarion {

namespace {

std::unique_ptr<TableSet> defaultTables;
bool initialised = false;

// Sum of the group tables at the ranks of one board.
int PatternSum(const Board& internal, std::span<const TableId> ids, const TableSet& tables) {
  // Each table counts only the moves of its own group's tiles, so the sum over groups that share
  // no tile never exceeds the true distance.
  int sum = 0;
  for (TableId id : ids) {
    const TileGroup g = GroupOf(id);
    sum += tables.Entries(id)[RankGroup(internal, g.first, g.last)];
  }
  return sum;
}

int PatternReadout(HeuristicKind kind, const Board& board, GoalOrientation orientation,
                   const TableSet& tables) {
  const HeuristicInfo& h = Heuristic(kind);
  // A tested table must have a non-zero first entry, the others need only have memory: for 5-5-5,
  // tables 1-5 and 6-10 are tested and 11-15 is not.
  for (TableId id : h.TestedTables())
    if (!tables.Loaded(id)) return -1;
  for (TableId id : h.Tables())
    if (tables.Entries(id) == nullptr) return -1;
  const Board internal = ToInternalBoard(board, orientation);
  // The mirrored board is as far from the goal as the board itself, so both sums are lower bounds
  // and the larger is the tighter one.
  return std::max(PatternSum(internal, h.Tables(), tables),
                  PatternSum(MirrorBoard(internal), h.Tables(), tables));
}

}  // namespace

TableSet& DefaultTables() {
  // Later calls change this object in place and never replace it, so a reference handed out
  // earlier stays valid.
  if (!defaultTables) defaultTables = std::make_unique<TableSet>(TableFolder{});
  return *defaultTables;
}

void SetDefaultTableFolder(TableFolder folder) { DefaultTables().SetFolder(std::move(folder)); }

std::int8_t* PatternTable(TableId id) {
  // The load-or-build operations write the table in place.
  return DefaultTables().Writable(id);
}

bool TableAbsent(TableId id) { return DefaultTables().Entries(id) == nullptr; }

bool TableLoaded(TableId id) { return DefaultTables().Loaded(id); }

void ReleaseLargeTables() {
  DefaultTables().Release(TableId::k1to7);
  DefaultTables().Release(TableId::k8to15);
}

void ResetTablesForTesting() {
  for (const TableInfo& t : kTables) DefaultTables().Release(t.id);
  initialised = false;
}

void InitialiseTables() {
  if (initialised) return;
  initialised = true;
  TableSet& tables = DefaultTables();

  // Step 1-3: allocate; only the 7-8 pair may fail, and then both are absent.
  for (const TableInfo& t : kTables)
    if (!t.large) tables.Reserve(t.id);
  // A bad_alloc from the loop above reaches the caller; here it is caught, and a first table that
  // did get its memory is given back with the second.
  try {
    for (const TableInfo& t : kTables)
      if (t.large) tables.Reserve(t.id);
  } catch (const std::bad_alloc&) {
    ReleaseLargeTables();
  }

  // The generator and the walking-distance table. The other fixed tables
  // (indexing, Manhattan distances) are compile-time constants.
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  EnsureWalkingDistanceTable(DefaultEvents());

  // The pattern databases whose files are there.
  for (const TableInfo& t : kTables)
    if (!t.large) tables.Load(t.id, DefaultEvents());
  if (!TableAbsent(TableId::k1to7) && !TableAbsent(TableId::k8to15))
    for (const TableInfo& t : kTables)
      if (t.large) tables.Load(t.id, DefaultEvents());
}

int ManhattanReadout(const Board& board, GoalOrientation orientation) {
  int sum = 0;
  for (int c = 0; c < 16; ++c) {
    const int t = board[c];
    // The blank is left out: a move shifts it along with a tile, so counting it could overshoot
    // the true distance.
    if (t == 0) continue;
    // Tile 5 belongs on cell 5 when the blank's home is the upper left, otherwise on cell 4;
    // standing on cell 0 it adds 2 or 1.
    const int g = orientation == GoalOrientation::kUpperLeft ? t : t - 1;
    sum += std::abs(c / 4 - g / 4) + std::abs(c % 4 - g % 4);
  }
  return sum;
}

int WalkingDistanceReadout(const Board& board, GoalOrientation orientation) {
  EnsureWalkingDistanceTable();
  return WalkingDistance(ToInternalBoard(board, orientation));
}

int Pdb555Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kWdPdb555, board, orientation, DefaultTables());
}

int Pdb636Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kWdPdb636, board, orientation, DefaultTables());
}

int Pdb78Readout(const Board& board, GoalOrientation orientation) {
  return PatternReadout(HeuristicKind::kPdb78, board, orientation, DefaultTables());
}

int Readout(HeuristicKind kind, const Board& board, GoalOrientation goal, const TableSet& tables) {
  if (!IsPermutation(board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  if (!IsHeuristicKind(kind))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(kind)) +
                                " does not exist");
  const HeuristicInfo& h = Heuristic(kind);
  switch (h.readout) {
    case ReadoutRule::kManhattan: return ManhattanReadout(board, goal);
    case ReadoutRule::kWalkingDistance: return WalkingDistanceReadout(board, goal);
    case ReadoutRule::kPatternTables: break;
  }
  const int value = PatternReadout(kind, board, goal, tables);
  // The -1 must leave before the maximum, or a walking distance of 20 would hide that the tables
  // are unusable.
  if (value == -1 || !h.readoutAtLeastWalkingDistance) return value;
  return std::max(value, WalkingDistanceReadout(board, goal));
}

int Readout(HeuristicKind kind, const Board& board, GoalOrientation orientation) {
  return Readout(kind, board, orientation, DefaultTables());
}

}  // namespace tessarion
