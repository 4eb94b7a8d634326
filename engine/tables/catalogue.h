// What the program knows of its tables and lower bounds, in one place: the
// eight pattern databases with their tile groups, and the five heuristics
// with their names, labels, tables and read-out rules. The engine, the window,
// the command-line tool, the benchmarks and the tests all read this table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "tables/indexing.h"

namespace tessarion {

// The eight pattern databases, in the order the start-up allocates them.
enum TableId : int {
  kTable1to5,
  kTable6to10,
  kTable11to15,
  kTable1to6,
  kTable7to9,
  kTable10to15,
  kTable1to7,
  kTable8to15,
  kTableCount
};

// The tiles of each table.
inline constexpr TileGroup kTableGroups[kTableCount] = {{1, 5}, {6, 10},  {11, 15}, {1, 6},
                                                        {7, 9}, {10, 15}, {1, 7},   {8, 15}};

// The bytes of a table: one entry per placement of its tiles.
constexpr std::size_t TableBytes(TableId id) {
  return static_cast<std::size_t>(GroupTableSize(kTableGroups[id].Size()));
}

// The table of a tile group, when it is one of the eight.
constexpr std::optional<TableId> TableIdOf(TileGroup group) {
  for (int id = 0; id < kTableCount; ++id)
    if (kTableGroups[id] == group) return static_cast<TableId>(id);
  return std::nullopt;
}

// The lower bound of a solve, in the order of the window's list.
enum class HeuristicKind : int {
  kManhattan,
  kWalkingDistance,
  kWdPdb555,
  kWdPdb636,
  kPdb78,
};
inline constexpr int kHeuristicKindCount = 5;

struct HeuristicInfo {
  HeuristicKind kind;
  // The command-line name and the window's label.
  std::string_view name;
  std::string_view label;
  // Whether the walking distance is part of the bound.
  bool walkingDistance = false;
  // The pattern databases, in the order of their tile groups (none for the
  // first two).
  int tableCount = 0;
  std::array<TableId, 3> tables = {};
  // The read-out: the tables whose presence it tests (a table outside this
  // set that is not loaded reads as zeros), and whether the window shows it
  // as at least the walking distance.
  int testedCount = 0;
  std::array<TableId, 3> tested = {};
  bool readoutAtLeastWalkingDistance = false;

  constexpr std::span<const TableId> Tables() const {
    return std::span<const TableId>(tables.data(), static_cast<std::size_t>(tableCount));
  }
  constexpr std::span<const TableId> TestedTables() const {
    return std::span<const TableId>(tested.data(), static_cast<std::size_t>(testedCount));
  }
};

inline constexpr std::array<HeuristicInfo, kHeuristicKindCount> kHeuristics = {{
    {.kind = HeuristicKind::kManhattan, .name = "manhattan", .label = "Manhattan Distance"},
    {.kind = HeuristicKind::kWalkingDistance,
     .name = "wd",
     .label = "Walking Distance (WD)",
     .walkingDistance = true},
    {.kind = HeuristicKind::kWdPdb555,
     .name = "wd555",
     .label = "WD+555 Pattern Database",
     .walkingDistance = true,
     .tableCount = 3,
     .tables = {kTable1to5, kTable6to10, kTable11to15},
     .testedCount = 2,
     .tested = {kTable1to5, kTable6to10},
     .readoutAtLeastWalkingDistance = true},
    {.kind = HeuristicKind::kWdPdb636,
     .name = "wd636",
     .label = "WD+636 Pattern Database",
     .walkingDistance = true,
     .tableCount = 3,
     .tables = {kTable1to6, kTable7to9, kTable10to15},
     .testedCount = 2,
     .tested = {kTable1to6, kTable10to15},
     .readoutAtLeastWalkingDistance = true},
    {.kind = HeuristicKind::kPdb78,
     .name = "pdb78",
     .label = "78 Pattern Database",
     .tableCount = 2,
     .tables = {kTable1to7, kTable8to15},
     .testedCount = 2,
     .tested = {kTable1to7, kTable8to15}},
}};

constexpr bool IsHeuristicKind(HeuristicKind kind) {
  return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < kHeuristicKindCount;
}

// The entry of a kind; the kind must exist.
constexpr const HeuristicInfo& Heuristic(HeuristicKind kind) {
  return kHeuristics[static_cast<std::size_t>(kind)];
}

// The kind with a command-line name, if any.
constexpr std::optional<HeuristicKind> HeuristicFromName(std::string_view name) {
  for (const HeuristicInfo& h : kHeuristics)
    if (h.name == name) return h.kind;
  return std::nullopt;
}

// The heuristics that read pattern databases.
constexpr std::span<const HeuristicInfo> PatternHeuristics() {
  return std::span<const HeuristicInfo>(kHeuristics).subspan(2);
}

static_assert(Heuristic(HeuristicKind::kPdb78).tables[1] == kTable8to15);

}  // namespace tessarion
