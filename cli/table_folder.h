// Which folder holds the table files, and what is in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/startup.h"

namespace tessarion::cli {

// The folder rule, the same as the window's: the folder given (--tables),
// else $TESSARION_TABLES, else the working folder when it holds a table
// file, else the per-user data folder ($XDG_DATA_HOME/tessarion, by default
// ~/.local/share/tessarion), which a build creates.
struct TableFolderChoice {
  enum class Source { kOption, kEnvironment, kWorkingFolder, kDataFolder };
  std::filesystem::path path;
  Source source;
};
TableFolderChoice ChooseTableFolder(const std::optional<std::string>& given);

// "'PATH' (from --tables)" and the like, for messages.
std::string DescribeFolder(const TableFolderChoice& folder);

// The verdict on one table file in the table folder (SetTableFolder).
struct TableVerdict {
  enum class State { kOk, kDamaged, kWrongSize, kMissing, kNotAFile };
  State state;
  std::string detail;  // why it is damaged, or its size; may be empty
};
TableVerdict VerifyTableFile(TableId id);
// "ok", "damaged", "wrong size", "missing", "not a regular file".
const char* StateWord(TableVerdict::State state);
// The word with its detail in brackets: "wrong size (100 bytes instead of 3360)".
std::string Describe(const TableVerdict& verdict);

// Temporary files that a build which is no longer running left in the table
// folder ("p815.1234.tmp"), with their sizes.
struct Leftover {
  std::string name;
  std::uintmax_t bytes;
};
std::vector<Leftover> FindLeftovers();

}  // namespace tessarion::cli
