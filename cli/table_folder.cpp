#include "table_folder.h"

#include "output.h"
#include "tables/indexing.h"

namespace tessarion::cli {

namespace fs = std::filesystem;

TableFolderChoice TableFolderInUse(const std::optional<std::string>& given) {
  return ApplyTableFolderRule(given ? std::optional<fs::path>(*given) : std::nullopt);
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
    case TableFolderSource::kGiven: return text + " (from --tables)";
    case TableFolderSource::kEnvironment: return text + " (from TESSARION_TABLES)";
    case TableFolderSource::kWorkingFolder:
      return text + " (the working folder, which holds table files)";
    case TableFolderSource::kDataFolder: return text + " (the per-user data folder)";
    case TableFolderSource::kNoHomeFolder:
      return text + " (the working folder, since no home folder is known)";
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
