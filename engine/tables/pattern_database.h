// Pattern databases: for every placement of a group of tiles, the least
// number of moves of the group's own tiles that bring them home, the blank
// wandering freely over the other cells. Built by breadth-first search and
// kept in table files named "p" + first + last (p15, p610, ...), raw bytes in
// rank order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "model/board.h"

namespace tessarion {

// What the user is told when there is no memory for the 7-8 tables.
inline constexpr const char* kOutOfMemoryMessage =
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.";

// "p" followed by first and last in decimal: p15, p610, p1115, ...
std::string TableFile(int first, int last);

// The folder the table files are read from and written to; the current
// working folder by default.
void SetTableFolder(const std::filesystem::path& folder);
const std::filesystem::path& TableFolder();

// What a table file looks like on disk.
enum class TableFileState { kPresent, kWrongSize, kMissing };
TableFileState InspectTableFile(int first, int last);

// Sets every cell reachable from `cell` through cells holding 0 to -1
// (nothing when `cell` holds anything but 0).
void FloodBlankRegion(Board& work, int cell);
// The cells of the blank's region around `cell` that touch a group tile (a
// value > 0), as a mask with bit c for cell c.
std::uint16_t BlankRegionMask(const Board& board, int cell);

// Reads the table of tiles first..last (up to 6 tiles) from its file into
// `table` (GroupTableSize bytes), or, unless `loadOnly`, builds and saves it.
// Log lines: "reading from file pNN", " done"; or "generating table pNN",
// the level lines, "saving file pNN", "done ". A file of the wrong size is
// not used, nor one whose content fails the plausibility check of
// table_check.h (the table is then cleared: not loaded). Throws
// std::bad_alloc when the work memory cannot be had.
void LoadOrBuildPatternDatabase(std::int8_t* table, int first, int last, bool loadOnly);

// The same for 7 and 8 tiles. Returns 0 when the table was read or built,
// -1 when it is missing and `loadOnly` is set, when the work memory cannot be
// had (after the out-of-memory message), or when the build fails its
// consistency check.
int LoadOrBuildLargePatternDatabase(std::int8_t* table, int first, int last, bool loadOnly);

}  // namespace tessarion
