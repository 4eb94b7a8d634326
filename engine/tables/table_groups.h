// The tables of the catalogue (tessarion/catalogue.h) with what the engine
// adds to them: the tile group of a table, the tables in order, and which
// are built in the large form.
#pragma once

#include <optional>
#include <span>

#include "tables/indexing.h"
#include "tessarion/catalogue.h"

namespace tessarion {

// The tiles of a table.
constexpr TileGroup GroupOf(const TableInfo& table) { return {table.first, table.last}; }
constexpr TileGroup GroupOf(TableId id) { return GroupOf(Table(id)); }

// The bytes of a table.
constexpr std::size_t TableBytes(TableId id) { return Table(id).bytes; }

// The table of a tile group, when it is one of the eight (for the builder,
// which works on any group).
constexpr std::optional<TableId> TableIdOf(TileGroup group) {
  for (const TableInfo& t : kTables)
    if (GroupOf(t.id) == group) return t.id;
  return std::nullopt;
}

// The tables of the 7-8 heuristic, 550 MB together: built in the large form
// (file_saving.h), and a build of one that fails leaves the other unbuilt.
constexpr bool BuiltInLargeForm(TableId id) {
  for (const TableId large : Heuristic(HeuristicKind::kPdb78).Tables())
    if (large == id) return true;
  return false;
}

// Every table, in the order of kTables.
inline constexpr auto kAllTables = [] {
  std::array<TableId, kTables.size()> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = kTables[i].id;
  return ids;
}();

static_assert([] {
  for (const TableInfo& t : kTables)
    if (static_cast<std::size_t>(GroupTableSize(GroupOf(t.id).Size())) != t.bytes) return false;
  return true;
}());

}  // namespace tessarion
