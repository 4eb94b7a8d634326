// Pattern databases: for every placement of a group of tiles, the least
// number of moves of the group's own tiles that bring them home, the blank
// wandering freely over the other cells. Built by breadth-first search and
// kept in table files named "p" + first + last (p15, p610, ...), raw bytes in
// rank order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/board.h"

namespace tessarion {

// What the user is told when there is no memory for the 7-8 tables.
inline constexpr const char* kOutOfMemoryMessage =
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.";

// "p" followed by first and last in decimal: p15, p610, p1115, ...
std::string TableFile(int first, int last);

// The folder of the table files, the same rule for the window and the tool:
// `given` (the tool's --tables) when there is one; otherwise the folder in
// the environment variable TESSARION_TABLES; otherwise the working folder
// when it already holds one of the eight table files (as folders of earlier
// versions do); otherwise the user's data folder, $XDG_DATA_HOME/tessarion
// or ~/.local/share/tessarion, which the first save creates (the working
// folder when no home folder is known).
std::filesystem::path ChooseTableFolder(const std::optional<std::filesystem::path>& given = {});

// The same with the step of the rule that chose the folder.
enum class TableFolderSource { kGiven, kEnvironment, kWorkingFolder, kDataFolder, kNoHomeFolder };
struct TableFolderChoice {
  std::filesystem::path path;
  TableFolderSource source;
};
TableFolderChoice ApplyTableFolderRule(const std::optional<std::filesystem::path>& given = {});

// The folder the table files are read from and written to; the working
// folder when empty (the default).
void SetTableFolder(const std::filesystem::path& folder);
const std::filesystem::path& TableFolder();

// Creates the table folder when it is missing and tells whether files can
// be saved there: empty when they can, otherwise why not.
std::string PrepareTableFolder();

// What a table file looks like on disk.
enum class TableFileState { kPresent, kWrongSize, kMissing, kNotRegular, kDamaged, kUnreadable };
// Without reading it: kPresent, kWrongSize, kMissing or kNotRegular.
TableFileState InspectTableFile(int first, int last);

struct TableFileReport {
  TableFileState state;
  // The file's size in bytes, when it is a regular file.
  std::uintmax_t bytes = 0;
  // For a damaged or unreadable file, what is wrong.
  std::string detail;
};
// Reads the whole file and checks it as loading does: kPresent when it
// would be used. Handles events between the pieces it reads.
TableFileReport VerifyTableFile(int first, int last);

// The words for a state, the same in every message of the programs: "ok",
// "wrong size", "missing", "not a regular file", "damaged", "unreadable".
std::string_view TableFileStateWord(TableFileState state);

// Temporary files that saves which have ended left in the table folder
// ("p815.<pid>.tmp"), with their sizes. A save holds a lock on its
// temporary file until it is in place, so a file that a save in progress
// writes, in any process, is never one of them; a symlink never is.
struct LeftoverFile {
  std::filesystem::path path;
  std::uintmax_t bytes;
};
std::vector<LeftoverFile> FindLeftoverFiles();
// Removes them; returns those it removed.
std::vector<LeftoverFile> RemoveLeftoverFiles();

// The temporary file that a save of this process is writing now, empty when
// none is: a program that ends at an interrupt during a save removes it.
std::filesystem::path SaveInProgress();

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
