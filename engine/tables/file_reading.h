// Reading a table file: looking at it, reading it into memory or mapping it,
// and checking what was read, as loading does; and the outcome of a table,
// which the saving and the table set make with the same function.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tables/file_identity.h"
#include "tables/file_steps.h"
#include "tessarion/catalogue.h"
#include "tessarion/events.h"
#include "tessarion/tables.h"

namespace tessarion {

// The outcome of work on a table, ok or not: its state, the size of its
// file when that is a regular file, and the reason for the user (empty when
// there is nothing to say). Every outcome of the table files and the table
// set is made here, with the id of the table it was asked for.
TableOutcome OutcomeOf(TableId table, TableState state, std::uintmax_t fileBytes = 0,
                       std::string message = {});

// The table's file in `folder`, without reading it: ok (a regular file of
// the right size), missing, wrong size, not a regular file or unreadable.
TableOutcome InspectTableFile(const std::filesystem::path& folder, const TableInfo& table);

// Reads the whole file and checks it as loading does: ok when it would be
// used. Pumps events between the pieces it reads.
TableOutcome VerifyTableFile(const std::filesystem::path& folder, const TableInfo& table,
                             EventSink& events, const std::atomic<bool>* abort = nullptr);

// Reads the table's file into `entries` (table.bytes of them) when it is a
// regular file of the right size whose contents check. Log lines:
// "reading from file pNN", " done"; or why the file is not used. A table
// that was read and does not check is cleared (not loaded), as is one whose
// reading `abort` stopped (outcome aborted).
TableOutcome ReadTableFile(const std::filesystem::path& folder, const TableInfo& table,
                           std::int8_t* entries, EventSink& events,
                           const std::atomic<bool>* abort = nullptr);

// The same without copying where that is safe and, with `gather`, fast:
// maps the file read-only and shared (MapTableFile), with the same checks
// and log lines; the range check runs on the calling thread, pumping events
// and reporting progress, while another thread computes the digest. The
// file's identity is taken when it is opened, before the check, and
// compared after it.
//
// When the outcome is ok, either `mapped` holds the mapping (the caller
// unmaps it with UnmapTableFile), the file, still open under a read lease
// taken after the check (its descriptor, which closes it when it goes),
// and its identity as checked; or `mapped.holding` says why the caller
// reads a private copy instead (ReadTableFile), which is checked as it is
// read, and nothing is logged beyond what the line says. That is asked when another process
// holds the file open for writing, or the system cannot tell or grant a
// lease (WritersOf), or cannot promise that writers pass through it
// (WritersPassThroughThisSystem); when the file changed while it was
// checked ("file pNN changed while it was read; it is read again"); and,
// with `gather`, when the system does not map nine tenths of the file in
// huge pages after GatherInHugePages.
enum class Gather : bool { kAsCached, kInHugePages };
struct MappedTable {
  const std::int8_t* mapping = nullptr;
  Descriptor file;
  FileIdentity identity;
  // kMapped when the mapping is kept; otherwise why it is not.
  TableHolding holding = TableHolding::kMapped;
};
TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, const TableInfo& table,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort = nullptr,
                                 Gather gather = Gather::kAsCached);

// The range check and the digest of a mapped table (on two threads, the
// calling one pumping events and reporting the progress of reading):
// empty when it is the table, otherwise the first fault. `stopped` tells
// that `abort` stopped the check (the result is then empty).
std::string CheckMapping(const std::int8_t* mapping, const TableInfo& table, EventSink& events,
                         const std::atomic<bool>* abort, bool& stopped);

}  // namespace tessarion
