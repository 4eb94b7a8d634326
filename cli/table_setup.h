// Getting the tables of one heuristic ready for the command-line tool.
#pragma once

#include "search/search_state.h"
#include "table_folder.h"

namespace tessarion::cli {

// Builds the fixed tables, sets the table folder and loads the pattern
// databases that `kind` needs, quietly; an interrupt meanwhile ends the
// process with "aborted", as the solves it was to make are. Returns false after telling the user
// which files are not usable and which `tables build` command makes them.
bool PrepareTables(HeuristicKind kind, const TableFolderChoice& folder);

// Sets the folder and loads every table that is there, quietly, as the
// read-outs want them.
void LoadAvailableTables(const TableFolderChoice& folder);

// "tessarion-cli tables build SET", with the folder when it was given.
std::string BuildCommand(std::string_view set, const TableFolderChoice& folder);

}  // namespace tessarion::cli
