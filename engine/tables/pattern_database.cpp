/*
 * Fills a caller's distance table for one tile group from the default folder, building it when the
 * read fails and loadOnly is false.
 */
#include "tables/pattern_database.h"

#include <filesystem>
#include <new>

#include "search/search_state.h"
#include "tables/startup.h"

namespace tessarion {

void LoadOrBuildPatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const std::filesystem::path& folder = DefaultTables().Folder().path;
  const TileGroup group{first, last};
  // A failed read with loadOnly set also returns here, without a signal to the caller.
  if (ReadTableFile(folder, group, table, DefaultEvents(), nullptr).Ok() || loadOnly) return;
  // Only the out-of-memory state becomes an exception; other build results are not reported.
  if (BuildTableFile(folder, group, table, false, DefaultEvents(), nullptr).state ==
      TableState::kOutOfMemory)
    throw std::bad_alloc();
}

int LoadOrBuildLargePatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const std::filesystem::path& folder = DefaultTables().Folder().path;
  const TileGroup group{first, last};
  if (ReadTableFile(folder, group, table, DefaultEvents(), nullptr).Ok()) return 0;
  if (loadOnly) return -1;
  // Failure comes back as -1 here, not as an exception.
  return BuildTableFile(folder, group, table, true, DefaultEvents(), nullptr).Ok() ? 0 : -1;
}

}  // namespace tessarion
