#include "table_folder.h"

#include <cstdlib>

#include "output.h"
#include "tables/indexing.h"

namespace tessarion::cli {

namespace fs = std::filesystem;

TableFolderChoice TableFolderInUse(const std::optional<std::string>& given) {
  using Source = TableFolderChoice::Source;
  const fs::path path = ChooseTableFolder(given ? std::optional<fs::path>(*given) : std::nullopt);
  // Which step of the rule gave it.
  const char* variable = std::getenv("TESSARION_TABLES");
  Source source = Source::kDataFolder;
  if (given)
    source = Source::kOption;
  else if (variable && *variable && path == fs::path(variable))
    source = Source::kEnvironment;
  else if (path == fs::path("."))
    source = Source::kWorkingFolder;
  return {path, source};
}

std::string DescribeFolder(const TableFolderChoice& folder) {
  std::error_code error;
  fs::path shown = fs::absolute(folder.path, error).lexically_normal();
  if (error) shown = folder.path;
  // "/a/b/" of "/a/b/." shown as "/a/b".
  if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();
  std::string text = "'";
  (text += Printable(shown.string())) += '\'';
  switch (folder.source) {
    case TableFolderChoice::Source::kOption: return text + " (from --tables)";
    case TableFolderChoice::Source::kEnvironment: return text + " (from TESSARION_TABLES)";
    case TableFolderChoice::Source::kWorkingFolder:
      return text + " (the working folder, which holds table files)";
    case TableFolderChoice::Source::kDataFolder: return text + " (the per-user data folder)";
  }
  return text;
}

std::string Describe(const TableFileReport& report, TileGroup group) {
  std::string text(TableFileStateWord(report.state));
  if (report.state == TableFileState::kWrongSize)
    text += " (" + std::to_string(report.bytes) + " bytes instead of " +
            std::to_string(GroupTableSize(group.Size())) + ")";
  if (!report.detail.empty()) text += " (" + Printable(report.detail) + ")";
  return text;
}

}  // namespace tessarion::cli
