// Getting the tables of one heuristic ready for the command-line tool.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table_folder.h"
#include "tessarion/tables.h"

namespace tessarion::cli {

// A table of a heuristic that is not in use after the loading, and why.
struct UnusableTable {
  TableId id;
  // The state's word ("missing", "damaged", ...), "no memory", or "replaced
  // while it was read".
  std::string word;
  // The same with what is known of it: "damaged (entry 5 holds 0)".
  std::string detail;
  // Whether its file is in the folder: then the user meant it to be used,
  // and that it is not is a fault.
  bool fault;
};

// Loads the tables that `kind` needs into `tables`, quietly; an interrupt
// meanwhile ends the process with "aborted" when `abortNote` (the solves it
// was to make are cut short), silently otherwise. Returns those that are not
// loaded, and why. A file that is in order after a failed load was replaced
// while it was read (another build has just put it in place): it is loaded
// again.
std::vector<UnusableTable> LoadTablesOf(TableSet& tables, HeuristicKind kind, bool abortNote);

// Loads the tables of `kind`. Returns false after telling the user which
// files are not usable and which `tables build` command makes them (or,
// when memory is what is lacking, that no build helps).
bool PrepareTables(TableSet& tables, HeuristicKind kind);

// "tessarion-cli tables build SET", with the folder when it was given,
// quoted so that a POSIX shell runs the command as written. Nothing when the
// folder's name holds characters that cannot be shown as they are (control
// characters, bytes that are not UTF-8).
std::optional<std::string> BuildCommand(std::string_view set, const TableFolder& folder);
// The command to run to build `set`: BuildCommand, or, when it has none,
// the command without the folder and a word on how to name it.
std::string BuildAdvice(std::string_view set, const TableFolder& folder);

// The flag that an interrupt sets at the next pump of table work that runs
// with QuietEvents.
std::atomic<bool>& TableWorkAbort();
// Events that keep the loading lines out of the output and pass an
// interrupt on to TableWorkAbort.
EventSink& QuietEvents();

}  // namespace tessarion::cli
