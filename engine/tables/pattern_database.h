// Pattern databases: for every placement of a group of tiles, the least
// number of moves of the group's own tiles that bring them home, the blank
// wandering freely over the other cells. Built by breadth-first search
// (pattern_builder.h) and kept in table files named "p" + first + last (p15,
// p610, ...), raw bytes in rank order.
//
// The table files, one header for each concern: reading and checking them
// (file_reading.h), building and saving them (file_saving.h), the folder
// they live in and their names (folder_rule.h), and the leftovers of
// interrupted saves (leftover_files.h). TableSet (tessarion/tables.h) and
// the window's load-or-build operations below are made of these steps.
#pragma once

#include <cstdint>

#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"

namespace tessarion {

// The window's operations, over the default table set's folder and the
// default events (search_state.h).
// Reads the table of tiles first..last (up to 6 tiles) from its file into
// `table` (GroupTableSize bytes), or, unless `loadOnly`, builds and saves it.
// Throws std::bad_alloc when the work memory cannot be had.
void LoadOrBuildPatternDatabase(std::int8_t* table, int first, int last, bool loadOnly);
// The same for 7 and 8 tiles. Returns 0 when the table was read or built,
// -1 when it is missing and `loadOnly` is set, when the work memory cannot be
// had, or when the build fails its check.
int LoadOrBuildLargePatternDatabase(std::int8_t* table, int first, int last, bool loadOnly);

}  // namespace tessarion
