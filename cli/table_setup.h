// Getting the tables of one heuristic ready for the command-line tool.
#pragma once

#include <string>
#include <string_view>

#include "search/search_state.h"

namespace tessarion::cli {

// Builds the fixed tables, sets the table folder and loads the pattern
// databases that `kind` needs, quietly. Returns false after telling the user
// on standard error (as `command`) which files are missing and which
// `tables build` command makes them.
bool PrepareTables(std::string_view command, HeuristicKind kind, const std::string& folder);

}  // namespace tessarion::cli
