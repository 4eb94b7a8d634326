// The breadth-first search that fills a pattern database; used by
// BuildTableFile (file_saving.h), which owns the file and the work memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tables/indexing.h"
#include "tessarion/events.h"

namespace tessarion {

// How a build runs. The defaults build the tables as the programs do; the
// settings change how, never the table's bytes.
struct PatternBuildSettings {
  // Threads a build may use (0: one per core).
  int threads = 0;
  // For tests: the build fails its consistency check.
  bool failCheck = false;
  // For tests: the table entries are gathered in blocks of 2^shift ranks,
  // 16 entries each, for every group (not only for 7 and 8 tiles); 0: the
  // blocks of 7 and 8 tiles only.
  int entryBlockShift = 0;
  // For tests: the copy of the builder for any x86-64 processor, also where
  // a copy for newer processors is there and would be chosen.
  bool portableOnly = false;
};

// Bytes of work memory that a build of a group of k tiles needs: two bits
// for every region of free cells of every placement (356 MB for 8 tiles, 35
// MB for 7), and for 7 and 8 tiles a few megabytes a thread for table
// entries on their way. The build must have the same settings.
std::size_t PatternBuildWorkBytes(int k, const PatternBuildSettings& settings = {});

// Where a build sends its events, what may stop it, and how it runs.
struct BuildContext {
  EventSink& events;
  // The table of the catalogue being built, whose progress is reported.
  std::optional<TableId> table;
  const std::atomic<bool>* abort = nullptr;
  PatternBuildSettings settings{};

  void Progress(double fraction) const {
    if (table) events.TableWork({*table, TablePhase::kGenerating, fraction});
  }
};

// Fills `table` (GroupTableSize(k) entries) with the distances of the group,
// using `work` (PatternBuildWorkBytes(k, context.settings) zero-filled
// bytes, left dirty). Logs
// one "depth: d   count:  c" line per level, pumps events from the calling
// thread and reports progress. Returns false when the consistency check at
// the end fails or the abort flag stopped it; the table is then incomplete.
bool BuildPatternTable(std::int8_t* table, TileGroup group, void* work,
                       const BuildContext& context);

// Sets every cell reachable from `cell` through cells holding 0 to -1
// (nothing when `cell` holds anything but 0).
void FloodBlankRegion(Board& work, int cell);
// The cells of the blank's region around `cell` that touch a group tile (a
// value > 0), as a mask with bit c for cell c.
std::uint16_t BlankRegionMask(const Board& board, int cell);

}  // namespace tessarion
