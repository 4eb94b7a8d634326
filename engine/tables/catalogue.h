// The catalogue of tables and heuristics (tessarion/catalogue.h) with what
// the engine adds to it: the tile group of a table and the tables in order.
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
