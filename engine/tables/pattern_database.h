// Pattern databases: for every placement of a group of tiles, the least
// number of moves of the group's own tiles that bring them home, the blank
// wandering freely over the other cells. Built by breadth-first search
// (pattern_builder.h) and kept in table files named "p" + first + last (p15,
// p610, ...), raw bytes in rank order.
//
// This file holds the table files: reading and checking them, writing them
// safely, what they look like on disk, the folder they live in and the
// leftovers of interrupted saves. TableSet (tessarion/tables.h) and the
// window's load-or-build operations below are made of these steps.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/file_identity.h"
#include "tables/indexing.h"
#include "tessarion/events.h"
#include "tessarion/tables.h"

namespace tessarion {

// "p" followed by first and last in decimal: p15, p610, p1115, ...
std::string TableFile(int first, int last);

// A table folder's path to open: "." for the empty path.
std::filesystem::path FolderPath(const std::filesystem::path& folder);

// Creates the folder when it is missing and tells whether files can be saved
// there: empty when they can, otherwise why not.
std::string PrepareTableFolder(const std::filesystem::path& folder);

// The file of the group's table in `folder`, without reading it: ok (a
// regular file of the right size), missing, wrong size, not a regular file
// or unreadable.
TableOutcome InspectTableFile(const std::filesystem::path& folder, TileGroup group);

// Reads the whole file and checks it as loading does: ok when it would be
// used. Pumps events between the pieces it reads.
TableOutcome VerifyTableFile(const std::filesystem::path& folder, TileGroup group,
                             EventSink& events, const std::atomic<bool>* abort = nullptr);

// Reads the group's table file into `table` (GroupTableSize bytes) when it
// is a regular file of the right size whose contents check. Log lines:
// "reading from file pNN", " done"; or why the file is not used. A table
// that was read and does not check is cleared (not loaded), as is one whose
// reading `abort` stopped (outcome aborted).
TableOutcome ReadTableFile(const std::filesystem::path& folder, TileGroup group, std::int8_t* table,
                           EventSink& events, const std::atomic<bool>* abort = nullptr);

// The same without copying where that is safe and, with `gather`, fast:
// maps the file read-only and shared (MapTableFile), with the same checks
// and log lines; the range check runs on the calling thread, pumping events
// and reporting progress, while another thread computes the digest. The
// file's identity is taken when it is opened, before the check, and
// compared after it.
//
// When the outcome is ok, either `mapped` holds the mapping (the caller
// unmaps it with UnmapTableFile), the file, still open (the caller closes
// it), and its identity as checked; or `mapped.copyInstead` is set, nothing
// is logged beyond what the line says, and the caller reads a private copy
// (ReadTableFile), which is checked as it is read. That is asked when
// another process holds the file open for writing, or the system cannot
// tell (WritersOf); when the file changed while it was checked ("file pNN
// changed while it was read; it is read again"); and, with `gather`, when
// the system does not map nine tenths of the file in huge pages after
// GatherInHugePages.
enum class Gather : bool { kAsCached, kInHugePages };
struct MappedTable {
  const std::int8_t* mapping = nullptr;
  int fd = -1;
  FileIdentity identity;
  bool copyInstead = false;
};
TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, TileGroup group,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort = nullptr,
                                 Gather gather = Gather::kAsCached);

// The range check and the digest of a mapped table (on two threads, the
// calling one pumping events and reporting the progress of reading):
// empty when it is the table, otherwise the first fault. `stopped` tells
// that `abort` stopped the check (the result is then empty).
std::string CheckMapping(const std::int8_t* mapping, TileGroup group, EventSink& events,
                         const std::atomic<bool>* abort, bool& stopped);

// The message of an outcome kOutOfMemory of the 7-8 pair's build when its
// work memory cannot be had: the words the window's design gives it.
inline constexpr const char* kOutOfMemoryMessage =
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.";

// Builds the group's table into `table` and saves it. Log lines: "generating
// table pNN" (before the work memory is taken in the small form, after it in
// the large form of the 7-8 pair), the level lines, then "saving file pNN"
// and "done ", or "could not save file pNN (...); the table is kept in
// memory only". A build that fails its check logs "FEHLER" (small form) or
// "Error while generating table. Aborted" (large form) and leaves the table
// cleared, as does an abort (nothing logged). No work memory: kOutOfMemory
// with kOutOfMemoryMessage, nothing logged in the large form.
TableOutcome BuildTableFile(const std::filesystem::path& folder, TileGroup group,
                            std::int8_t* table, bool largeForm, EventSink& events,
                            const std::atomic<bool>* abort);

// Temporary files that saves which have ended left in the folder
// ("p815.<pid>.tmp"), with their sizes, and their removal (returns those
// removed). A save holds a lock on its temporary file until it is in place,
// so a file that a save in progress writes, in any process, is never one of
// them; a symlink never is.
std::vector<LeftoverFile> FindLeftoverFiles(const std::filesystem::path& folder);
std::vector<LeftoverFile> RemoveLeftoverFiles(const std::filesystem::path& folder);

}  // namespace tessarion
