// Getting the tables of one heuristic ready for the command-line tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_state.h"
#include "table_folder.h"

namespace tessarion::cli {

// Builds the fixed tables, sets the table folder and loads the pattern
// databases that `kind` needs, quietly; an interrupt meanwhile ends the
// process with "aborted", as the solves it was to make are. Returns false
// after telling the user which files are not usable and which `tables build`
// command makes them (or, when memory is what is lacking, that no build
// helps).
bool PrepareTables(HeuristicKind kind, const TableFolderChoice& folder);

// Sets the folder and loads every table that is there, quietly, as the
// read-outs want them.
void LoadAvailableTables(const TableFolderChoice& folder);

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
// The tables of `kind` that are not loaded, each looked at again now. A file
// that is in order now was replaced while it was loaded (another build has
// just put it in place): it is loaded again.
std::vector<UnusableTable> UnusableTables(HeuristicKind kind);

// "tessarion-cli tables build SET", with the folder when it was given,
// quoted so that a POSIX shell runs the command as written. Nothing when the
// folder's name holds characters that cannot be shown as they are (control
// characters, bytes that are not UTF-8).
std::optional<std::string> BuildCommand(std::string_view set, const TableFolderChoice& folder);
// The command to run to build `set`: BuildCommand, or, when it has none,
// the command without the folder and a word on how to name it.
std::string BuildAdvice(std::string_view set, const TableFolderChoice& folder);

}  // namespace tessarion::cli
