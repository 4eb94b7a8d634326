#include "tables/file_saving.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "tables/file_steps.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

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

TableOutcome BuildTable(TileGroup group, std::int8_t* table, bool large, EventSink& events,
                        const std::atomic<bool>* abort, const PatternBuildSettings& settings) {
  const int k = group.Size();
  const std::string name = TableFile(group.first, group.last);
  const auto size = static_cast<std::size_t>(GroupTableSize(k));
  TableOutcome outcome = Refused(group, TableState::kOk, 0, {});
  const BuildContext context{events, TableIdOf(group), abort, settings};
  bool built;
  {
    if (!large) events.Log("generating table " + name);
    std::unique_ptr<WorkMemory> work;
    try {
      work = std::make_unique<WorkMemory>(PatternBuildWorkBytes(k, settings));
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
  return outcome;
}

TableOutcome BuildTableFile(const std::filesystem::path& folder, TileGroup group,
                            std::int8_t* table, bool large, EventSink& events,
                            const std::atomic<bool>* abort, const PatternBuildSettings& settings) {
  TableOutcome outcome = BuildTable(group, table, large, events, abort, settings);
  if (outcome.built) SaveTable(folder, group, table, events, abort, outcome);
  return outcome;
}

}  // namespace tessarion
