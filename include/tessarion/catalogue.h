// What the program knows of its tables and lower bounds, in one place: the
// eight pattern databases with their tile groups, and the heuristics with
// their names and tables. The engine, the window, the command-line tool,
// the Python module, the page, the benchmarks and the tests all read it.
//
// Adding a heuristic: a row in kHeuristics (and its kind), its bound and
// its iteration file in the engine's search, and the tests that pin its
// results; if it reads new tables, also their rows in kTables and their
// digests. A kind without a bound does not compile. Everything else takes it
// from here (docs/architecture.md lists every file).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tessarion {

// The eight pattern databases.
enum class TableId : std::uint8_t {
  k1to5,
  k6to10,
  k11to15,
  k1to6,
  k7to9,
  k10to15,
  k1to7,
  k8to15,
};

// The placements of `tiles` distinct tiles on 16 cells: 16 x 15 x ...
constexpr std::size_t PlacementCount(int tiles) {
  std::size_t count = 1;
  for (int i = 0; i < tiles; ++i) count *= static_cast<std::size_t>(16 - i);
  return count;
}

struct TableInfo {
  TableId id;
  // The file name: "p" followed by the first and the last tile.
  std::string_view file;
  // The tiles first..last of the group.
  int first;
  int last;
  // The bytes of the table (and of its file): one entry per placement.
  std::size_t bytes;
};

inline constexpr std::array<TableInfo, 8> kTables = {{
    {TableId::k1to5, "p15", 1, 5, PlacementCount(5)},
    {TableId::k6to10, "p610", 6, 10, PlacementCount(5)},
    {TableId::k11to15, "p1115", 11, 15, PlacementCount(5)},
    {TableId::k1to6, "p16", 1, 6, PlacementCount(6)},
    {TableId::k7to9, "p79", 7, 9, PlacementCount(3)},
    {TableId::k10to15, "p1015", 10, 15, PlacementCount(6)},
    {TableId::k1to7, "p17", 1, 7, PlacementCount(7)},
    {TableId::k8to15, "p815", 8, 15, PlacementCount(8)},
}};
inline constexpr int kTableCount = static_cast<int>(kTables.size());

// The position of a table in kTables.
constexpr std::size_t IndexOf(TableId id) { return static_cast<std::size_t>(id); }
// The row of a table.
constexpr const TableInfo& Table(TableId id) { return kTables[IndexOf(id)]; }
// The table with a file name ("p815"), if any.
constexpr std::optional<TableId> TableFromFile(std::string_view file) {
  for (const TableInfo& t : kTables)
    if (t.file == file) return t.id;
  return std::nullopt;
}

// The lower bound of a solve, in the order of the catalogue.
enum class HeuristicKind : int {
  kManhattan,
  kWalkingDistance,
  kWdPdb555,
  kWdPdb636,
  kPdb78,
  kLinearConflict,
};

struct HeuristicInfo {
  HeuristicKind kind;
  // The name that the tool, the Python module and the page take ("wd636").
  std::string_view name;
  // What it is, in a few words, for lists.
  std::string_view title;
  // The pattern databases, in the order of their tile groups.
  int tableCount = 0;
  std::array<TableId, 3> tables = {};

  constexpr std::span<const TableId> Tables() const {
    return {tables.data(), static_cast<std::size_t>(tableCount)};
  }
};

inline constexpr std::array<HeuristicInfo, 6> kHeuristics = {{
    {.kind = HeuristicKind::kManhattan, .name = "manhattan", .title = "Manhattan distance"},
    {.kind = HeuristicKind::kWalkingDistance, .name = "wd", .title = "Walking distance"},
    {.kind = HeuristicKind::kWdPdb555,
     .name = "wd555",
     .title = "Walking distance + 5-5-5 pattern databases",
     .tableCount = 3,
     .tables = {TableId::k1to5, TableId::k6to10, TableId::k11to15}},
    {.kind = HeuristicKind::kWdPdb636,
     .name = "wd636",
     .title = "Walking distance + 6-3-6 pattern databases",
     .tableCount = 3,
     .tables = {TableId::k1to6, TableId::k7to9, TableId::k10to15}},
    {.kind = HeuristicKind::kPdb78,
     .name = "pdb78",
     .title = "7-8 pattern databases",
     .tableCount = 2,
     .tables = {TableId::k1to7, TableId::k8to15}},
    {.kind = HeuristicKind::kLinearConflict,
     .name = "mdlc",
     .title = "Manhattan distance + linear conflicts"},
}};
inline constexpr int kHeuristicKindCount = static_cast<int>(kHeuristics.size());

constexpr bool IsHeuristicKind(HeuristicKind kind) {
  return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < kHeuristicKindCount;
}

// The row of a kind; the kind must exist.
constexpr const HeuristicInfo& Heuristic(HeuristicKind kind) {
  return kHeuristics[static_cast<std::size_t>(kind)];
}

// The kind with a command-line name, if any.
constexpr std::optional<HeuristicKind> HeuristicFromName(std::string_view name) {
  for (const HeuristicInfo& h : kHeuristics)
    if (h.name == name) return h.kind;
  return std::nullopt;
}

// The rows agree with their ids and kinds, and every table's size is its
// group's.
namespace catalogue_checks {
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < kTables.size(); ++i)
    if (IndexOf(kTables[i].id) != i ||
        kTables[i].bytes != PlacementCount(kTables[i].last - kTables[i].first + 1))
      return false;
  for (std::size_t i = 0; i < kHeuristics.size(); ++i) {
    const HeuristicInfo& h = kHeuristics[i];
    if (static_cast<std::size_t>(h.kind) != i) return false;
    // The groups of a heuristic split the tiles 1..15 between them.
    int tiles = 0;
    for (const TableId id : h.Tables())
      for (int t = Table(id).first; t <= Table(id).last; ++t) {
        if (tiles & (1 << t)) return false;
        tiles |= 1 << t;
      }
    if (h.tableCount > 0 && tiles != 0xFFFE) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "a catalogue row is out of order or inconsistent");
}  // namespace catalogue_checks

}  // namespace tessarion
