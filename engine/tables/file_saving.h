// Building a table and saving it to its file: the table is written to a new
// temporary file in the same folder, locked while it is written, flushed
// and renamed into place, so that no reader ever sees half a table. A save
// that fails says why in the system's words: a full disk is "No space left
// on device", a file past the process's size limit "File too large" (where
// the program ignores SIGXFSZ; the library leaves that signal to it).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "tables/pattern_builder.h"
#include "tessarion/catalogue.h"
#include "tessarion/events.h"
#include "tessarion/tables.h"

namespace tessarion {

// The message of an outcome kOutOfMemory of the 7-8 pair's build when its
// work memory cannot be had: the words the window's design gives it.
inline constexpr const char* kOutOfMemoryMessage =
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.";

// Builds the table into `entries` (table.bytes of them) and saves it. Log
// lines: "generating table pNN" (before the work memory is taken in the
// small form, after it in the large form of the 7-8 pair, `largeForm`),
// the level lines, then "saving file pNN" and "done ", or "could not save
// file pNN (...); the table is kept in memory only". A build that fails its
// check logs "FEHLER" (small form) or "Error while generating table.
// Aborted" (large form) and leaves the table cleared, as does an abort
// (nothing logged). No work memory: kOutOfMemory with kOutOfMemoryMessage,
// nothing logged in the large form. `settings` say how the build runs.
TableOutcome BuildTableFile(const std::filesystem::path& folder, const TableInfo& table,
                            bool largeForm, std::int8_t* entries, EventSink& events,
                            const std::atomic<bool>* abort,
                            const PatternBuildSettings& settings = {});

// The same without the save (no saving lines, saved false): the table is
// only built and checked.
TableOutcome BuildTable(const TableInfo& table, bool largeForm, std::int8_t* entries,
                        EventSink& events, const std::atomic<bool>* abort,
                        const PatternBuildSettings& settings = {});

}  // namespace tessarion
