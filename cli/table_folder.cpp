/*
 * Applies the engine's folder rule to the value of --tables, and puts the chosen folder or the
 * outcome for one table into words, with paths and messages passed through Printable first.
 */
#include "table_folder.h"

#include "output.h"

namespace tessarion::cli {

namespace fs = std::filesystem;

TableFolder TableFolderInUse(const std::optional<std::string>& given) {
  return ChooseTableFolder(given ? std::optional<fs::path>(*given) : std::nullopt);
}

std::string DescribeFolder(const TableFolder& folder) {
  std::error_code error;
  // Made absolute, so that a relative choice still tells where it lies: "../t" used in /a/b shows
  // as /a/t. On an error the path is shown as it was chosen.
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
  // A source outside the cases leaves the path without a reason.
  return text;
}

std::string Describe(const TableOutcome& outcome) {
  std::string text(TableStateName(outcome.state));
  if (!outcome.message.empty()) text += " (" + Printable(outcome.message) + ")";
  return text;
}

}  // namespace tessarion::cli
