#include "tables/folder_rule.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "tables/catalogue.h"
#include "tessarion/tables.h"

namespace tessarion {

std::string TableFile(int first, int last) {
  std::string name = "p";
  name += std::to_string(first);
  name += std::to_string(last);
  return name;
}

std::filesystem::path FolderPath(const std::filesystem::path& folder) {
  return folder.empty() ? "." : folder;
}

std::filesystem::path PathOf(const std::filesystem::path& folder, const std::string& name) {
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

TableFolder ChooseTableFolder(const std::optional<std::filesystem::path>& given) {
  using Source = TableFolderSource;
  if (given) return {*given, Source::kGiven};
  if (const char* env = std::getenv("TESSARION_TABLES"); env && *env)
    return {env, Source::kEnvironment};
  std::error_code error;
  for (const TableInfo& t : kTables)
    if (std::filesystem::exists(std::string(t.file), error)) return {".", Source::kWorkingFolder};
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
    return {std::filesystem::path(data) / "tessarion", Source::kDataFolder};
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (!home || !*home) return {".", Source::kNoHomeFolder};
  return {std::filesystem::path(home) / ".local" / "share" / "tessarion", Source::kDataFolder};
}

std::string_view TableFolderSourceName(TableFolderSource source) {
  switch (source) {
    case TableFolderSource::kGiven: return "given";
    case TableFolderSource::kEnvironment: return "environment";
    case TableFolderSource::kWorkingFolder: return "working folder";
    case TableFolderSource::kDataFolder: return "data folder";
    case TableFolderSource::kNoHomeFolder: return "no home folder";
  }
  return "";
}

std::string PrepareTableFolder(const std::filesystem::path& tableFolder) {
  const std::filesystem::path folder = FolderPath(tableFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "folder " + folder.string() + " cannot be created: " + error.message();
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  return {};
}

int OpenFolder(const std::filesystem::path& folder) {
  return open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace tessarion
