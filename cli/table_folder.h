// The table folder in use, and the words for what is in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tessarion/tables.h"

namespace tessarion::cli {

// The engine's folder rule applied to --tables, with the step of the rule
// that chose the folder.
TableFolder TableFolderInUse(const std::optional<std::string>& given);

// "'PATH' (from --tables)" and the like, for messages.
std::string DescribeFolder(const TableFolder& folder);

// The state's word with what is known of it: "wrong size (100 bytes instead
// of 3360)", "damaged (entry 35113, the goal's, holds 1)", "missing".
std::string Describe(const TableOutcome& outcome);

}  // namespace tessarion::cli
