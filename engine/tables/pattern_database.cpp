#include "tables/pattern_database.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>

#include "host.h"
#include "tables/catalogue.h"
#include "tables/indexing.h"
#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

std::filesystem::path tableFolder;

// Files are read and written in pieces of this size, with events pumped
// between them.
constexpr std::size_t kFilePiece = std::size_t{4} << 20;

std::filesystem::path PathOf(const std::string& name) {
  return tableFolder.empty() ? std::filesystem::path(name) : tableFolder / name;
}

// The table folder as a path to open: "." for the working folder.
std::filesystem::path FolderPath() { return tableFolder.empty() ? "." : tableFolder; }

// Pumps events between the pieces of a file, and reports the progress of a
// read (a save follows a build that has already reported its end).
class FilePump {
 public:
  FilePump(std::size_t total, bool progress) : total_(total), progress_(progress) {}
  void After(std::size_t done) {
    Host().ProcessEvents();
    const auto now = std::chrono::steady_clock::now();
    if (progress_ && now - lastProgress_ >= std::chrono::milliseconds(200)) {
      Host().ReportProgress(double(done) / double(total_));
      lastProgress_ = now;
    }
  }

 private:
  std::size_t total_;
  bool progress_;
  std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
};

enum class ReadResult { kRead, kMissing, kNotUsed };

// A table file opened for reading, or why it was not.
struct OpenedFile {
  int fd = -1;
  TableFileState state = TableFileState::kPresent;
  std::uintmax_t bytes = 0;
  std::string problem;  // the log line's words after "file NAME "
};

// Opens a table file that is a regular file of `size` bytes. Never blocks:
// a FIFO in a table file's place is refused, not waited on.
OpenedFile OpenTableFile(const std::string& name, std::size_t size) {
  OpenedFile f;
  f.fd = open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) {
    f.state = errno == ENOENT ? TableFileState::kMissing : TableFileState::kUnreadable;
    f.problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return f;
  }
  struct stat info {};
  if (fstat(f.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    f.state = TableFileState::kNotRegular;
    f.problem = "is not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) != size) {
    f.state = TableFileState::kWrongSize;
    f.bytes = static_cast<std::uintmax_t>(info.st_size);
    f.problem = "has the wrong size (" + std::to_string(info.st_size) + " bytes instead of " +
                std::to_string(size) + ")";
  } else {
    f.bytes = size;
    fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    return f;
  }
  close(f.fd);
  f.fd = -1;
  return f;
}

// Reads up to `count` bytes, retrying after signals; the bytes read, or -1
// with errno set.
ssize_t ReadPiece(int fd, void* into, std::size_t count) {
  for (;;) {
    const ssize_t got = read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::string ReadFailure(ssize_t got) { return got < 0 ? std::strerror(errno) : "it ended early"; }

// Reads the `size` bytes of an opened table file piece by piece, each into
// `into(done)` (room for a piece), gives every piece to `check` and calls
// `after(done)` after it. Empty, or why the file could not be read.
template <class Into, class After>
std::string ReadCheckedPieces(int fd, std::size_t size, TableCheck& check, Into into, After after) {
  std::size_t done = 0;
  while (done < size) {
    std::int8_t* piece = into(done);
    const ssize_t got = ReadPiece(fd, piece, std::min(kFilePiece, size - done));
    if (got <= 0) return ReadFailure(got);
    check.Piece(piece, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
    after(done);
  }
  return {};
}

// Reads the table file into `table` when it has exactly `size` bytes and
// passes the checks of table_check.h.
ReadResult ReadTableFile(std::int8_t* table, TileGroup group, const std::string& name,
                         std::size_t size) {
  const OpenedFile file = OpenTableFile(name, size);
  if (file.state == TableFileState::kMissing) return ReadResult::kMissing;
  if (file.fd < 0) {
    Host().AppendLog("file " + name + " " + file.problem + "; not used");
    return ReadResult::kNotUsed;
  }
  Host().AppendLog("reading from file " + name);
  FilePump pump(size, true);
  pump.After(0);
  TableCheck check(group);
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t done) { return table + done; },
      [&](std::size_t done) { pump.After(done); });
  close(file.fd);
  if (!failure.empty()) {
    std::memset(table, 0, size);
    Host().AppendLog("file " + name + " could not be read (" + failure + "); not used");
    return ReadResult::kNotUsed;
  }
  if (RefuseDamagedTable(check, table, size, name)) return ReadResult::kNotUsed;
  Host().AppendLog(" done");
  return ReadResult::kRead;
}

// A temporary name of a save: "p815.<pid>.tmp", or, when that is taken,
// "p815.<pid>.<n>.tmp".
bool IsTemporaryName(const std::string& file) {
  const auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == s.npos;
  };
  for (const TileGroup g : kTableGroups) {
    const std::string name = TableFile(g.first, g.last) + ".";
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

// A descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The table folder opened for the *at calls, so that every step of a save or
// a clean-up works in the same folder; -1 with errno set when it cannot be.
int OpenFolder() { return open(FolderPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Whether `name` in the folder is itself (not a link to it) the file open as
// `fd`.
bool NameIsFile(int folder, const std::string& name, int fd) {
  struct stat byName {
  }, byDescriptor{};
  return fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &byDescriptor) == 0 && byName.st_dev == byDescriptor.st_dev &&
         byName.st_ino == byDescriptor.st_ino;
}

// A save locks its temporary file from its creation until it is renamed into
// place; the lock goes with the process, whatever ends it. So a temporary
// file that can be locked belongs to no save in progress, whatever process
// now has the number in its name. Opens the temporary file `name` when it is
// such a leftover, a regular file and not a symlink, and returns the
// descriptor holding the lock (exclusive when `exclusive`) with the file's
// size in `bytes`; -1 otherwise.
int OpenLeftover(int folder, const std::string& name, bool exclusive, std::uintmax_t& bytes) {
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
    return -1;
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!NameIsFile(folder, name, fd) || flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      fstat(fd, &info) != 0) {
    close(fd);
    return -1;
  }
  bytes = static_cast<std::uintmax_t>(info.st_size);
  return fd;
}

// The temporary file of the save in progress, for SaveInProgress.
std::filesystem::path savingNow;

// Creates the temporary file of table `name` in the folder and locks it. It
// is always a new file: a name that is taken, by a symlink or a hard link
// planted there as much as by another save, is never opened, so a save
// writes into no file but its own. Returns the descriptor and sets
// `temporary`; -1 with errno set when no file could be made.
int CreateTemporaryFile(int folder, const std::string& name, std::string& temporary) {
  const std::string stem = name + "." + std::to_string(getpid());
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem;
    if (attempt > 0) (temporary += '.') += std::to_string(random() % 1'000'000'000);
    temporary += ".tmp";
    const int fd = openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    int locked;
    do locked = flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A clean-up in another process may have taken the new file for a
    // leftover before the lock: its name is then gone or another file's.
    // Where the system has no locks the save goes on without one.
    if (locked != 0 || NameIsFile(folder, temporary, fd)) return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// A write past the file-size limit fails with EFBIG, and is reported as any
// failed write is, instead of ending the process by SIGXFSZ; unless the
// program handles the signal itself.
void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
      current.sa_handler == SIG_DFL)
    signal(SIGXFSZ, SIG_IGN);
}

// Writes the table to a new temporary file beside its place, flushes it to
// the disk and renames it into place, so that a reader never finds half a
// table; a symlink in the table's place is replaced, never followed.
// Returns an empty string or the reason of the failure.
std::string WriteTableFile(const std::int8_t* table, const std::string& name, std::size_t size) {
  if (std::string problem = PrepareTableFolder(); !problem.empty()) return problem;
  IgnoreFileSizeSignal();
  const Descriptor folder(OpenFolder());
  if (folder.Get() < 0) return std::strerror(errno);
  std::string temporary;
  const Descriptor file(CreateTemporaryFile(folder.Get(), name, temporary));
  if (file.Get() < 0) return std::strerror(errno);
  savingNow = PathOf(temporary);
  FilePump pump(size, false);
  std::size_t done = 0;
  std::string failure;
  while (done < size && failure.empty()) {
    const std::size_t piece = std::min(kFilePiece, size - done);
    const ssize_t put = write(file.Get(), table + done, piece);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failure = put < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<std::size_t>(put);
    pump.After(done);
  }
  if (failure.empty() && fsync(file.Get()) != 0) failure = std::strerror(errno);
  // The file stays open, and locked, until it is in place.
  if (failure.empty() && !NameIsFile(folder.Get(), temporary, file.Get()))
    failure = "its temporary file " + temporary + " was moved meanwhile";
  if (failure.empty() && renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
    failure = std::strerror(errno);
  if (!failure.empty() && NameIsFile(folder.Get(), temporary, file.Get()))
    unlinkat(folder.Get(), temporary.c_str(), 0);
  savingNow.clear();
  if (!failure.empty()) return failure;
  // Make the new name itself durable.
  fsync(folder.Get());
  return {};
}

void SaveTable(const std::int8_t* table, const std::string& name, std::size_t size) {
  RemoveLeftoverFiles();
  Host().AppendLog("saving file " + name);
  const std::string failure = WriteTableFile(table, name, size);
  if (failure.empty())
    Host().AppendLog("done ");
  else
    Host().AppendLog("could not save file " + name + " (" + failure +
                     "); the table is kept in memory only");
}

// A build checks its result as a load does before it is used or saved.
bool BuiltTableChecks(const std::int8_t* table, TileGroup group, const std::string& name) {
  const std::string fault = CheckTable(table, group);
  if (fault.empty()) return true;
  Host().AppendLog("table " + name + " does not check (" + fault + ")");
  return false;
}

// Allocates work memory for a build, released when it goes out of scope.
class WorkMemory {
 public:
  explicit WorkMemory(std::size_t bytes) : bytes_(bytes), block_(AllocateTableMemory(bytes)) {}
  ~WorkMemory() { ReleaseTableMemory(block_, bytes_); }
  WorkMemory(const WorkMemory&) = delete;
  WorkMemory& operator=(const WorkMemory&) = delete;
  void* Get() const { return block_; }

 private:
  std::size_t bytes_;
  void* block_;
};

}  // namespace

std::string TableFile(int first, int last) {
  std::string name = "p";
  name += std::to_string(first);
  name += std::to_string(last);
  return name;
}

TableFolderChoice ApplyTableFolderRule(const std::optional<std::filesystem::path>& given) {
  using Source = TableFolderSource;
  if (given) return {*given, Source::kGiven};
  if (const char* env = std::getenv("TESSARION_TABLES"); env && *env)
    return {env, Source::kEnvironment};
  std::error_code error;
  for (const TileGroup g : kTableGroups)
    if (std::filesystem::exists(TableFile(g.first, g.last), error))
      return {".", Source::kWorkingFolder};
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

std::filesystem::path ChooseTableFolder(const std::optional<std::filesystem::path>& given) {
  return ApplyTableFolderRule(given).path;
}

void SetTableFolder(const std::filesystem::path& folder) { tableFolder = folder; }

const std::filesystem::path& TableFolder() { return tableFolder; }

std::string PrepareTableFolder() {
  const std::filesystem::path folder = FolderPath();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "folder " + folder.string() + " cannot be created: " + error.message();
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + " is not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "folder " + folder.string() + " cannot be written: " + std::strerror(errno);
  return {};
}

TableFileState InspectTableFile(int first, int last) {
  std::error_code error;
  const std::filesystem::path path = PathOf(TableFile(first, last));
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return TableFileState::kMissing;
  if (!std::filesystem::is_regular_file(status)) return TableFileState::kNotRegular;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error || bytes != static_cast<std::uintmax_t>(GroupTableSize(last - first + 1)))
    return TableFileState::kWrongSize;
  return TableFileState::kPresent;
}

TableFileReport VerifyTableFile(int first, int last) {
  const auto size = static_cast<std::size_t>(GroupTableSize(last - first + 1));
  const OpenedFile file = OpenTableFile(TableFile(first, last), size);
  TableFileReport report{file.state, file.bytes, {}};
  if (file.fd < 0) {
    if (file.state == TableFileState::kUnreadable) report.detail = file.problem;
    return report;
  }
  TableCheck check(TileGroup{first, last});
  std::vector<std::int8_t> piece(std::min(kFilePiece, size));
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t) { return piece.data(); },
      [](std::size_t) { Host().ProcessEvents(); });
  close(file.fd);
  if (!failure.empty()) {
    report.state = TableFileState::kUnreadable;
    report.detail = failure;
  } else {
    report.detail = check.Fault();
    if (!report.detail.empty()) report.state = TableFileState::kDamaged;
  }
  return report;
}

std::string_view TableFileStateWord(TableFileState state) {
  switch (state) {
    case TableFileState::kPresent: return "ok";
    case TableFileState::kWrongSize: return "wrong size";
    case TableFileState::kMissing: return "missing";
    case TableFileState::kNotRegular: return "not a regular file";
    case TableFileState::kDamaged: return "damaged";
    case TableFileState::kUnreadable: return "unreadable";
  }
  return "";
}

std::filesystem::path SaveInProgress() { return savingNow; }

namespace {

// The leftovers in the folder, each locked (exclusively when `exclusive`)
// while `each` gets its name and size.
template <class Each>
void ForEachLeftover(bool exclusive, Each each) {
  const Descriptor folder(OpenFolder());
  if (folder.Get() < 0) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FolderPath(), error)) {
    const std::string name = entry.path().filename().string();
    std::uintmax_t bytes = 0;
    if (!IsTemporaryName(name)) continue;
    const Descriptor file(OpenLeftover(folder.Get(), name, exclusive, bytes));
    if (file.Get() >= 0) each(folder.Get(), file.Get(), name, bytes);
  }
}

void SortByPath(std::vector<LeftoverFile>& files) {
  std::sort(files.begin(), files.end(),
            [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
}

}  // namespace

std::vector<LeftoverFile> FindLeftoverFiles() {
  std::vector<LeftoverFile> found;
  ForEachLeftover(false, [&](int, int, const std::string& name, std::uintmax_t bytes) {
    found.push_back({PathOf(name), bytes});
  });
  SortByPath(found);
  return found;
}

std::vector<LeftoverFile> RemoveLeftoverFiles() {
  std::vector<LeftoverFile> removed;
  // Removed while locked, and only when the name is still the locked file's.
  ForEachLeftover(true, [&](int folder, int file, const std::string& name, std::uintmax_t bytes) {
    if (NameIsFile(folder, name, file) && unlinkat(folder, name.c_str(), 0) == 0)
      removed.push_back({PathOf(name), bytes});
  });
  SortByPath(removed);
  return removed;
}

void FloodBlankRegion(Board& work, int cell) {
  if (work[cell] != 0) return;
  work[cell] = -1;
  for (int d = 0; d < 4; ++d) {
    const int n = NeighbourTable[cell][d];
    if (n != -1 && work[n] != -1) FloodBlankRegion(work, n);
  }
}

std::uint16_t BlankRegionMask(const Board& board, int cell) {
  Board work = board;
  FloodBlankRegion(work, cell);
  std::uint16_t mask = 0;
  for (int c = 0; c < 16; ++c) {
    if (work[c] != -1) continue;
    for (int d = 0; d < 4; ++d) {
      const int n = NeighbourTable[c][d];
      if (n != -1 && work[n] > 0) {
        work[c] = -2;
        mask |= static_cast<std::uint16_t>(1u << c);
        break;
      }
    }
  }
  return mask;
}

void LoadOrBuildPatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const int k = last - first + 1;
  const std::string name = TableFile(first, last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  if (ReadTableFile(table, TileGroup{first, last}, name, size) == ReadResult::kRead || loadOnly)
    return;

  Host().AppendLog("generating table " + name);
  bool built;
  {
    WorkMemory work(PatternBuildWorkBytes(k));
    built = BuildPatternTable(table, TileGroup{first, last}, work.Get()) &&
            BuiltTableChecks(table, TileGroup{first, last}, name);
  }
  if (!built) {
    // An unchecked table would give wrong bounds: leave it not loaded.
    std::memset(table, 0, size);
    Host().AppendLog("FEHLER");
    return;
  }
  SaveTable(table, name, size);
}

int LoadOrBuildLargePatternDatabase(std::int8_t* table, int first, int last, bool loadOnly) {
  const int k = last - first + 1;
  const std::string name = TableFile(first, last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  if (ReadTableFile(table, TileGroup{first, last}, name, size) == ReadResult::kRead) return 0;
  if (loadOnly) return -1;

  bool built;
  {
    std::unique_ptr<WorkMemory> work;
    try {
      work = std::make_unique<WorkMemory>(PatternBuildWorkBytes(k));
    } catch (const std::bad_alloc&) {
      Host().ShowOutOfMemory(kOutOfMemoryMessage);
      return -1;
    }
    Host().AppendLog("generating table " + name);
    built = BuildPatternTable(table, TileGroup{first, last}, work->Get()) &&
            BuiltTableChecks(table, TileGroup{first, last}, name);
  }
  if (!built) {
    std::memset(table, 0, size);
    Host().AppendLog("Error while generating table. Aborted");
    return -1;
  }
  SaveTable(table, name, size);
  return 0;
}

}  // namespace tessarion
