#include "tables/leftover_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "tables/file_steps.h"
#include "tables/folder_rule.h"
#include "tessarion/catalogue.h"

namespace tessarion {

namespace {

// A temporary name of a save: "p815.<pid>.tmp", or, when that is taken,
// "p815.<pid>.<n>.tmp".
bool IsTemporaryName(const std::string& file) {
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == s.npos;
  };
  for (const TableInfo& t : kTables) {
    const std::string name = std::string(t.file) + ".";
    if (!file.starts_with(name) || !file.ends_with(".tmp") || file.size() < name.size() + 4)
      continue;
    const std::string_view middle =
        std::string_view(file).substr(name.size(), file.size() - name.size() - 4);
    const std::size_t dot = middle.find('.');
    if (dot == middle.npos ? digits(middle)
                           : digits(middle.substr(0, dot)) && digits(middle.substr(dot + 1)))
      return true;
  }
  return false;
}

// A save locks its temporary file from its creation until it is renamed into
// place; the lock goes with the process, whatever ends it. So a temporary
// file that can be locked belongs to no save in progress, whatever process
// now has the number in its name. Opens the temporary file `name` when it is
// such a leftover, a regular file and not a symlink, and returns the
// descriptor holding the lock (exclusive when `exclusive`) with the file's
// size in `bytes`; none otherwise.
Descriptor OpenLeftover(int folder, const std::string& name, bool exclusive,
                        std::uintmax_t& bytes) {
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return {};
  Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid() || !NameIsFile(folder, name, file.Get()) ||
      flock(file.Get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      fstat(file.Get(), &info) != 0)
    return {};
  bytes = static_cast<std::uintmax_t>(info.st_size);
  return file;
}

// The leftovers in the folder, each locked (exclusively when `exclusive`)
// while `each` gets its name and size.
template <class Each>
void ForEachLeftover(const std::filesystem::path& tableFolder, bool exclusive, Each each) {
  const Descriptor folder = OpenFolder(tableFolder);
  if (!folder.Valid()) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FolderPath(tableFolder), error)) {
    const std::string name = entry.path().filename().string();
    std::uintmax_t bytes = 0;
    if (!IsTemporaryName(name)) continue;
    const Descriptor file = OpenLeftover(folder.Get(), name, exclusive, bytes);
    if (file.Valid()) each(folder.Get(), file.Get(), name, bytes);
  }
}

void SortByPath(std::vector<LeftoverFile>& files) {
  std::sort(files.begin(), files.end(),
            [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
}

}  // namespace

std::vector<LeftoverFile> FindLeftoverFiles(const std::filesystem::path& tableFolder) {
  std::vector<LeftoverFile> found;
  ForEachLeftover(tableFolder, false, [&](int, int, const std::string& name, std::uintmax_t bytes) {
    found.push_back({PathOf(tableFolder, name), bytes});
  });
  SortByPath(found);
  return found;
}

std::vector<LeftoverFile> RemoveLeftoverFiles(const std::filesystem::path& tableFolder) {
  std::vector<LeftoverFile> removed;
  // Removed while locked, and only when the name is still the locked file's.
  ForEachLeftover(tableFolder, true,
                  [&](int folder, int file, const std::string& name, std::uintmax_t bytes) {
                    if (NameIsFile(folder, name, file) && unlinkat(folder, name.c_str(), 0) == 0)
                      removed.push_back({PathOf(tableFolder, name), bytes});
                  });
  SortByPath(removed);
  return removed;
}

}  // namespace tessarion
