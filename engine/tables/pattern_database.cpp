#include "tables/pattern_database.h"

#include <fcntl.h>
#include <pwd.h>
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
#include <system_error>
#include <thread>

#include "tables/catalogue.h"
#include "tables/file_identity.h"
#include "tables/indexing.h"
#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tables/table_digest.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// Files are read and written in pieces of this size, with events pumped
// between them.
constexpr std::size_t kFilePiece = std::size_t{4} << 20;

std::filesystem::path PathOf(const std::filesystem::path& folder, const std::string& name) {
  return folder.empty() ? std::filesystem::path(name) : folder / name;
}

// Pumps events between the pieces of a file, and reports the progress of
// the work on a table of the catalogue.
class FilePump {
 public:
  FilePump(EventSink& events, TileGroup group, TablePhase phase, std::size_t total)
      : events_(events), table_(TableIdOf(group)), phase_(phase), total_(total) {}
  void After(std::size_t done) {
    events_.Pump();
    const auto now = std::chrono::steady_clock::now();
    if (table_ && (done == 0 || done == total_ || now - lastProgress_ >= kInterval)) {
      events_.TableWork({*table_, phase_, double(done) / double(total_)});
      lastProgress_ = now;
    }
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(200);
  EventSink& events_;
  std::optional<TableId> table_;
  TablePhase phase_;
  std::size_t total_;
  std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
};

// A table file opened for reading, or why it was not.
struct OpenedFile {
  int fd = -1;
  TableState state = TableState::kOk;
  std::uintmax_t bytes = 0;
  std::string problem;  // the log line's words after "file NAME "
  std::string reason;   // the outcome's message
};

// Opens a table file that is a regular file of `size` bytes. Never blocks:
// a FIFO in a table file's place is refused, not waited on.
OpenedFile OpenTableFile(const std::filesystem::path& folder, const std::string& name,
                         std::size_t size) {
  OpenedFile f;
  f.fd = open(PathOf(folder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) {
    f.state = errno == ENOENT ? TableState::kMissing : TableState::kUnreadable;
    const std::string error = std::strerror(errno);
    f.problem = "cannot be opened (" + error + ")";
    // A missing file needs no reason.
    if (f.state != TableState::kMissing) f.reason = error;
    return f;
  }
  struct stat info {};
  if (fstat(f.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    f.state = TableState::kNotRegular;
    f.problem = "is not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) != size) {
    f.state = TableState::kWrongSize;
    f.bytes = static_cast<std::uintmax_t>(info.st_size);
    f.reason = std::to_string(info.st_size) + " bytes instead of " + std::to_string(size);
    f.problem = "has the wrong size (" + f.reason + ")";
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

// What ReadCheckedPieces returns when its caller stopped it.
const std::string kStopped = "stopped";

// Reads the `size` bytes of an opened table file piece by piece, each into
// `into(done)` (room for a piece), gives every piece to `check` and calls
// `after(done)` after it, which returns false to stop. Empty, kStopped, or
// why the file could not be read.
template <class Into, class After>
std::string ReadCheckedPieces(int fd, std::size_t size, TableCheck& check, Into into, After after) {
  std::size_t done = 0;
  while (done < size) {
    std::int8_t* piece = into(done);
    const ssize_t got = ReadPiece(fd, piece, std::min(kFilePiece, size - done));
    if (got <= 0) return ReadFailure(got);
    check.Piece(piece, static_cast<std::size_t>(got));
    done += static_cast<std::size_t>(got);
    if (!after(done)) return kStopped;
  }
  return {};
}

bool Stopped(const std::atomic<bool>* abort) {
  return abort != nullptr && abort->load(std::memory_order_relaxed);
}

// The outcome of a table that is not there for `state`, with its reason.
TableOutcome Refused(TileGroup group, TableState state, std::uintmax_t bytes, std::string message) {
  TableOutcome outcome;
  outcome.table = TableIdOf(group).value_or(TableId::k1to5);
  outcome.state = state;
  outcome.fileBytes = bytes;
  outcome.message = std::move(message);
  return outcome;
}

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
int OpenFolder(const std::filesystem::path& folder) {
  return open(FolderPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

// Writes the table to a new temporary file beside its place, flushes it to
// the disk and renames it into place, so that a reader never finds half a
// table; a symlink in the table's place is replaced, never followed.
// Returns an empty string or the reason of the failure.
std::string WriteTableFile(const std::filesystem::path& tableFolder, TileGroup group,
                           const std::int8_t* table, const std::string& name, std::size_t size,
                           EventSink& events, const std::atomic<bool>* abort) {
  if (std::string problem = PrepareTableFolder(tableFolder); !problem.empty()) return problem;
  const Descriptor folder(OpenFolder(tableFolder));
  if (folder.Get() < 0) return std::strerror(errno);
  std::string temporary;
  const Descriptor file(CreateTemporaryFile(folder.Get(), name, temporary));
  if (file.Get() < 0) return std::strerror(errno);
  FilePump pump(events, group, TablePhase::kSaving, size);
  pump.After(0);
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
    if (Stopped(abort)) failure = kStopped;
  }
  if (failure.empty() && fsync(file.Get()) != 0) failure = std::strerror(errno);
  // The file stays open, and locked, until it is in place.
  if (failure.empty() && !NameIsFile(folder.Get(), temporary, file.Get()))
    failure = "its temporary file " + temporary + " was moved meanwhile";
  if (failure.empty() && renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
    failure = std::strerror(errno);
  if (!failure.empty() && NameIsFile(folder.Get(), temporary, file.Get()))
    unlinkat(folder.Get(), temporary.c_str(), 0);
  if (!failure.empty()) return failure;
  // Make the new name itself durable.
  fsync(folder.Get());
  return {};
}

// Saves a built table; the outcome says whether it was saved (or that
// `abort` stopped the save, which leaves nothing behind).
void SaveTable(const std::filesystem::path& folder, TileGroup group, const std::int8_t* table,
               EventSink& events, const std::atomic<bool>* abort, TableOutcome& outcome) {
  const std::string name = TableFile(group.first, group.last);
  RemoveLeftoverFiles(folder);
  events.Log("saving file " + name);
  const std::string failure =
      WriteTableFile(folder, group, table, name,
                     static_cast<std::size_t>(GroupTableSize(group.Size())), events, abort);
  outcome.saved = failure.empty();
  if (failure.empty()) {
    events.Log("done ");
    return;
  }
  if (failure == kStopped) {
    outcome.state = TableState::kAborted;
    return;
  }
  outcome.message = failure;
  events.Log("could not save file " + name + " (" + failure +
             "); the table is kept in memory only");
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

std::filesystem::path FolderPath(const std::filesystem::path& folder) {
  return folder.empty() ? "." : folder;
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

TableOutcome InspectTableFile(const std::filesystem::path& folder, TileGroup group) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  std::error_code error;
  const std::filesystem::path path = PathOf(folder, TableFile(group.first, group.last));
  const auto status = std::filesystem::status(path, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return Refused(group, TableState::kUnreadable, 0, error.message());
  if (!std::filesystem::exists(status)) return Refused(group, TableState::kMissing, 0, {});
  if (!std::filesystem::is_regular_file(status))
    return Refused(group, TableState::kNotRegular, 0, "not a regular file");
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return Refused(group, TableState::kUnreadable, 0, error.message());
  if (bytes != size)
    return Refused(group, TableState::kWrongSize, bytes,
                   std::to_string(bytes) + " bytes instead of " + std::to_string(size));
  return Refused(group, TableState::kOk, bytes, {});
}

TableOutcome VerifyTableFile(const std::filesystem::path& folder, TileGroup group,
                             EventSink& events, const std::atomic<bool>* abort) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, TableFile(group.first, group.last), size);
  if (file.fd < 0) return Refused(group, file.state, file.bytes, file.reason);
  TableCheck check(group);
  std::vector<std::int8_t> piece(std::min(kFilePiece, size));
  FilePump pump(events, group, TablePhase::kVerifying, size);
  pump.After(0);
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t) { return piece.data(); },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  close(file.fd);
  if (failure == kStopped) return Refused(group, TableState::kAborted, file.bytes, {});
  if (!failure.empty()) return Refused(group, TableState::kUnreadable, file.bytes, failure);
  if (const std::string fault = check.Fault(); !fault.empty())
    return Refused(group, TableState::kDamaged, file.bytes, fault);
  return Refused(group, TableState::kOk, file.bytes, {});
}

TableOutcome ReadTableFile(const std::filesystem::path& folder, TileGroup group, std::int8_t* table,
                           EventSink& events, const std::atomic<bool>* abort) {
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, name, size);
  if (file.state == TableState::kMissing) return Refused(group, file.state, 0, {});
  if (file.fd < 0) {
    events.Log("file " + name + " " + file.problem + "; not used");
    return Refused(group, file.state, file.bytes, file.reason);
  }
  events.Log("reading from file " + name);
  FilePump pump(events, group, TablePhase::kReading, size);
  pump.After(0);
  TableCheck check(group);
  const std::string failure = ReadCheckedPieces(
      file.fd, size, check, [&](std::size_t done) { return table + done; },
      [&](std::size_t done) {
        pump.After(done);
        return !Stopped(abort);
      });
  close(file.fd);
  if (failure == kStopped) {
    std::memset(table, 0, size);
    return Refused(group, TableState::kAborted, file.bytes, {});
  }
  if (!failure.empty()) {
    std::memset(table, 0, size);
    events.Log("file " + name + " could not be read (" + failure + "); not used");
    return Refused(group, TableState::kUnreadable, file.bytes, failure);
  }
  if (const std::string fault = check.Fault(); !fault.empty()) {
    // Treated as a file of the wrong size is: not loaded.
    std::memset(table, 0, size);
    events.Log("file " + name + " is damaged (" + fault + "); not used");
    return Refused(group, TableState::kDamaged, file.bytes, fault);
  }
  events.Log(" done");
  return Refused(group, TableState::kOk, file.bytes, {});
}

TableOutcome MapCheckedTableFile(const std::filesystem::path& folder, TileGroup group,
                                 EventSink& events, MappedTable& mapped,
                                 const std::atomic<bool>* abort, Gather gather) {
  mapped = MappedTable{};
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  const OpenedFile file = OpenTableFile(folder, name, size);
  if (file.state == TableState::kMissing) return Refused(group, file.state, 0, {});
  if (file.fd < 0) {
    events.Log("file " + name + " " + file.problem + "; not used");
    return Refused(group, file.state, file.bytes, file.reason);
  }
  // The identity before the check: a write that lands while the check runs
  // moves it, so the check cannot vouch for bytes it did not see.
  FileIdentity before;
  const bool known = FileIdentity::Of(file.fd, before);
  // A file that somebody holds open for writing could change through a
  // mapping without any time moving: it is copied, and the copy checked.
  const std::int8_t* mapping = nullptr;
  // The caller reads a private copy instead, checked as it is read.
  const auto copyInstead = [&] {
    UnmapTableFile(mapping, size);
    close(file.fd);
    mapped.copyInstead = true;
    return Refused(group, TableState::kOk, file.bytes, {});
  };
  if (!known || WritersOf(file.fd) != Writers::kNone) return copyInstead();
  mapping = MapTableFile(file.fd, size);
  const int mapError = errno;
  if (mapping == nullptr) {
    close(file.fd);
    const std::string failure = std::strerror(mapError);
    events.Log("reading from file " + name);
    events.Log("file " + name + " could not be read (" + failure + "); not used");
    return Refused(group, mapError == ENOMEM ? TableState::kOutOfMemory : TableState::kUnreadable,
                   file.bytes, failure);
  }
  if (gather == Gather::kInHugePages) {
    GatherInHugePages(mapping, file.fd, size);
    // Small pages would slow the searches down: a private copy.
    if (HugePageShare(mapping, size) < kEnoughHugePages) return copyInstead();
  }
  events.Log("reading from file " + name);
  const auto refuse = [&](TableState state, std::string fault) {
    UnmapTableFile(mapping, size);
    close(file.fd);
    return Refused(group, state, file.bytes, std::move(fault));
  };
  bool stopped = false;
  const std::string fault = CheckMapping(mapping, group, events, abort, stopped);
  if (stopped) return refuse(TableState::kAborted, {});
  if (!fault.empty()) {
    events.Log("file " + name + " is damaged (" + fault + "); not used");
    return refuse(TableState::kDamaged, fault);
  }
  FileIdentity after;
  if (!FileIdentity::Of(file.fd, after) || !(after == before)) {
    // Written while it was checked: what was checked may not be what it
    // holds.
    events.Log("file " + name + " changed while it was read; it is read again");
    return copyInstead();
  }
  events.Log(" done");
  mapped.mapping = mapping;
  mapped.fd = file.fd;
  mapped.identity = before;
  return Refused(group, TableState::kOk, file.bytes, {});
}

std::string CheckMapping(const std::int8_t* mapping, TileGroup group, EventSink& events,
                         const std::atomic<bool>* abort, bool& stopped) {
  const auto size = static_cast<std::size_t>(GroupTableSize(group.Size()));
  // The digest beside the range check; alone when no thread can be had.
  TableCheck check(group, TableCheck::Digest::kGiven);
  TableDigest digest{};
  std::thread digester;
  try {
    digester = std::thread([&] { digest = DigestOf(mapping, size); });
  } catch (const std::system_error&) {
    digest = DigestOf(mapping, size);
  }
  FilePump pump(events, group, TablePhase::kReading, size);
  pump.After(0);
  stopped = false;
  for (std::size_t done = 0; done < size && !stopped;) {
    const std::size_t piece = std::min(kFilePiece, size - done);
    check.Piece(mapping + done, piece);
    done += piece;
    pump.After(done);
    stopped = Stopped(abort);
  }
  if (digester.joinable()) digester.join();
  if (stopped) return {};
  check.GivenDigest(digest);
  return check.Fault();
}

TableOutcome BuildTableFile(const std::filesystem::path& folder, TileGroup group,
                            std::int8_t* table, bool large, EventSink& events,
                            const std::atomic<bool>* abort) {
  const int k = group.Size();
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  TableOutcome outcome = Refused(group, TableState::kOk, 0, {});
  const BuildContext context{events, TableIdOf(group), abort};
  bool built;
  {
    if (!large) events.Log("generating table " + name);
    std::unique_ptr<WorkMemory> work;
    try {
      work = std::make_unique<WorkMemory>(PatternBuildWorkBytes(k));
    } catch (const std::bad_alloc&) {
      return Refused(group, TableState::kOutOfMemory, 0, kOutOfMemoryMessage);
    }
    if (large) events.Log("generating table " + name);
    context.Progress(0);
    built = BuildPatternTable(table, group, work->Get(), context);
    if (built) {
      // A build checks its result as a load does before it is used or saved.
      if (const std::string fault = CheckTable(table, group); !fault.empty()) {
        events.Log("table " + name + " does not check (" + fault + ")");
        outcome.message = fault;
        built = false;
      }
    }
  }
  if (!built) {
    // An unchecked table would give wrong bounds: leave it not loaded.
    std::memset(table, 0, size);
    if (abort && abort->load()) return Refused(group, TableState::kAborted, 0, {});
    events.Log(large ? "Error while generating table. Aborted" : "FEHLER");
    outcome.state = TableState::kBuildFailed;
    if (outcome.message.empty()) outcome.message = "the finished table does not check";
    return outcome;
  }
  outcome.built = true;
  SaveTable(folder, group, table, events, abort, outcome);
  return outcome;
}

namespace {

// The leftovers in the folder, each locked (exclusively when `exclusive`)
// while `each` gets its name and size.
template <class Each>
void ForEachLeftover(const std::filesystem::path& tableFolder, bool exclusive, Each each) {
  const Descriptor folder(OpenFolder(tableFolder));
  if (folder.Get() < 0) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FolderPath(tableFolder), error)) {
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

std::string_view TableFolderSourceWord(TableFolderSource source) {
  switch (source) {
    case TableFolderSource::kGiven: return "given";
    case TableFolderSource::kEnvironment: return "environment";
    case TableFolderSource::kWorkingFolder: return "working folder";
    case TableFolderSource::kDataFolder: return "data folder";
    case TableFolderSource::kNoHomeFolder: return "no home folder";
  }
  return "";
}

std::string_view TablePhaseWord(TablePhase phase) {
  switch (phase) {
    case TablePhase::kReading: return "reading";
    case TablePhase::kGenerating: return "generating";
    case TablePhase::kSaving: return "saving";
    case TablePhase::kVerifying: return "verifying";
  }
  return "";
}

std::string_view TableStateWord(TableState state) {
  switch (state) {
    case TableState::kOk: return "ok";
    case TableState::kMissing: return "missing";
    case TableState::kDamaged: return "damaged";
    case TableState::kWrongSize: return "wrong size";
    case TableState::kNotRegular: return "not a regular file";
    case TableState::kUnreadable: return "unreadable";
    case TableState::kOutOfMemory: return "out of memory";
    case TableState::kBuildFailed: return "build failed";
    case TableState::kAborted: return "aborted";
  }
  return "";
}

}  // namespace tessarion
