#include "table_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/table_check.h"

namespace tessarion::cli {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool HoldsTableFile(const fs::path& folder) {
  std::error_code error;
  for (const TileGroup g : kTableGroups)
    if (fs::exists(folder / TableFile(g.first, g.last), error)) return true;
  return false;
}

fs::path DataFolder() {
  // A relative XDG_DATA_HOME is to be ignored.
  if (const auto data = Environment("XDG_DATA_HOME"); data && fs::path(*data).is_absolute())
    return fs::path(*data) / "tessarion";
  std::optional<std::string> home = Environment("HOME");
  if (!home)
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) home = user->pw_dir;
  return fs::path(home.value_or(".")) / ".local" / "share" / "tessarion";
}

// The plausibility check over the file, read in pieces.
std::string ContentFault(int fd, TileGroup g) {
  TableCheck check(g);
  std::vector<std::int8_t> piece(std::size_t{4} << 20);
  for (;;) {
    if (Interrupted()) ExitInterrupted();
    const ssize_t got = read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (got == 0) break;
    check.Piece(piece.data(), static_cast<std::size_t>(got));
  }
  return check.Fault();
}

}  // namespace

TableFolderChoice ChooseTableFolder(const std::optional<std::string>& given) {
  using Source = TableFolderChoice::Source;
  if (given) return {*given, Source::kOption};
  if (const auto variable = Environment("TESSARION_TABLES"))
    return {*variable, Source::kEnvironment};
  if (HoldsTableFile(".")) return {".", Source::kWorkingFolder};
  return {DataFolder(), Source::kDataFolder};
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

TableVerdict VerifyTableFile(TableId id) {
  using State = TableVerdict::State;
  const TileGroup g = kTableGroups[id];
  const fs::path path = TableFolder() / TableFile(g.first, g.last);
  // Looked at before it is opened: a FIFO or a device is never opened.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? TableVerdict{State::kMissing, ""}
               : TableVerdict{State::kNotAFile, std::strerror(errno)};
  if (!S_ISREG(info.st_mode)) return {State::kNotAFile, ""};
  const auto expected = static_cast<std::uintmax_t>(GroupTableSize(g.last - g.first + 1));
  if (static_cast<std::uintmax_t>(info.st_size) != expected)
    return {State::kWrongSize,
            std::to_string(info.st_size) + " bytes instead of " + std::to_string(expected)};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {State::kDamaged, std::string("cannot be opened: ") + std::strerror(errno)};
  std::string fault = ContentFault(fd, g);
  close(fd);
  if (fault.empty()) return {State::kOk, ""};
  return {State::kDamaged, fault};
}

const char* StateWord(TableVerdict::State state) {
  switch (state) {
    case TableVerdict::State::kOk: return "ok";
    case TableVerdict::State::kDamaged: return "damaged";
    case TableVerdict::State::kWrongSize: return "wrong size";
    case TableVerdict::State::kMissing: return "missing";
    case TableVerdict::State::kNotAFile: return "not a regular file";
  }
  return "";
}

std::string Describe(const TableVerdict& verdict) {
  std::string text = StateWord(verdict.state);
  if (!verdict.detail.empty()) text += " (" + verdict.detail + ")";
  return text;
}

std::vector<Leftover> FindLeftovers() {
  std::vector<Leftover> found;
  std::error_code error;
  for (fs::directory_iterator it(TableFolder().empty() ? "." : TableFolder(), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (const TileGroup g : kTableGroups) {
      const std::string table = TableFile(g.first, g.last);
      // table + "." + process id + ".tmp"
      if (!name.starts_with(table + ".") || !name.ends_with(".tmp")) continue;
      const std::string pid = name.substr(table.size() + 1, name.size() - table.size() - 5);
      std::uint64_t number = 0;
      if (!ParseNumber(pid, number) || number == 0 || number > 0x7FFFFFFF) continue;
      // A build still running is no leftover.
      if (kill(static_cast<pid_t>(number), 0) == 0 || errno != ESRCH) continue;
      std::error_code sizeError;
      const auto bytes = it->file_size(sizeError);
      found.push_back({name, sizeError ? 0 : bytes});
    }
  }
  return found;
}

}  // namespace tessarion::cli
