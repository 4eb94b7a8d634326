/*
 * Resolves the table folder, with an empty path standing for the current directory, and checks it
 * before files are saved there; failures come back as text or an invalid descriptor.
 */
#include "tables/folder_rule.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace tessarion {

std::filesystem::path FolderPath(const std::filesystem::path& folder) {
  return folder.empty() ? "." : folder;
}

std::filesystem::path PathOf(const std::filesystem::path& folder, std::string_view name) {
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

std::string PrepareTableFolder(const std::filesystem::path& tableFolder) {
  const std::filesystem::path folder = FolderPath(tableFolder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // For an existing folder create_directories returns false without an error, so the error code is
  // tested instead.
  if (error) return "folder " + folder.string() + " cannot be created: " + error.message();
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + " is not a folder";
  // Creating or renaming entries in a directory takes search permission as well as write
  // permission.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  return {};
}

Descriptor OpenFolder(const std::filesystem::path& folder) {
  return Descriptor(open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace tessarion
