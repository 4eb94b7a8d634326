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

#include "tables/file_reading.h"
#include "tables/file_steps.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/pattern_builder.h"
#include "tables/table_check.h"
#include "tables/table_groups.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// Creates the temporary file of table `name` in the folder and locks it. It
// is always a new file: a name that is taken, by a symlink or a hard link
// planted there as much as by another save, is never opened, so a save
// writes into no file but its own. Returns the descriptor and sets
// `temporary`; none, with errno set, when no file could be made.
Descriptor CreateTemporaryFile(int folder, const std::string& name, std::string& temporary) {
  const std::string stem = name + "." + std::to_string(getpid());
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem;
    if (attempt > 0) (temporary += '.') += std::to_string(random() % 1'000'000'000);
    temporary += ".tmp";
    Descriptor file(openat(folder, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.Valid()) {
      if (errno == EEXIST) continue;
      return {};
    }
    int locked;
    do locked = flock(file.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    // A clean-up in another process may have taken the new file for a
    // leftover before the lock: its name is then gone or another file's.
    // Where the system has no locks the save goes on without one.
    if (locked != 0 || NameIsFile(folder, temporary, file.Get())) return file;
  }
  errno = EEXIST;
  return {};
}

// Writes the table to a new temporary file beside its place, flushes it to
// the disk and renames it into place, so that a reader never finds half a
// table; a symlink in the table's place is replaced, never followed.
// Returns an empty string or the reason of the failure.
std::string WriteTableFile(const std::filesystem::path& tableFolder, const TableInfo& table,
                           const std::int8_t* entries, EventSink& events,
                           const std::atomic<bool>* abort) {
  if (std::string problem = PrepareTableFolder(tableFolder); !problem.empty()) return problem;
  const Descriptor folder = OpenFolder(tableFolder);
  if (!folder.Valid()) return std::strerror(errno);
  const std::string name(table.file);
  std::string temporary;
  const Descriptor file = CreateTemporaryFile(folder.Get(), name, temporary);
  if (!file.Valid()) return std::strerror(errno);
  FilePump pump(events, table, TablePhase::kSaving);
  pump.After(0);
  std::size_t done = 0;
  std::string failure;
  while (done < table.bytes && failure.empty()) {
    const std::size_t piece = std::min(kFilePiece, table.bytes - done);
    const ssize_t put = write(file.Get(), entries + done, piece);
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

// Saves a table just built: the outcome of the build, saved or not, or
// aborted when `abort` stopped the save (which leaves nothing behind).
TableOutcome SaveBuiltTable(const std::filesystem::path& folder, const TableInfo& table,
                            const std::int8_t* entries, EventSink& events,
                            const std::atomic<bool>* abort) {
  RemoveLeftoverFiles(folder);
  events.Note({LogKind::kSavingFile, table.id});
  const std::string failure = WriteTableFile(folder, table, entries, events, abort);
  const bool stopped = failure == kStopped;
  if (failure.empty())
    events.Note({LogKind::kFileSaved});
  else if (!stopped)
    events.Note({LogKind::kFileNotSaved, table.id, failure});
  TableOutcome outcome = OutcomeOf(table.id, stopped ? TableState::kAborted : TableState::kOk, 0,
                                   stopped ? std::string() : failure);
  outcome.built = true;
  outcome.saved = failure.empty();
  return outcome;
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

TableOutcome BuildTable(const TableInfo& table, bool largeForm, std::int8_t* entries,
                        EventSink& events, const std::atomic<bool>* abort,
                        const PatternBuildSettings& settings) {
  // The builder works on the table's tiles.
  const TileGroup group = GroupOf(table);
  std::string fault;
  bool built;
  {
    if (!largeForm) events.Note({LogKind::kGeneratingTable, table.id});
    std::unique_ptr<WorkMemory> work;
    try {
      work = std::make_unique<WorkMemory>(PatternBuildWorkBytes(group.Size(), settings));
    } catch (const std::bad_alloc&) {
      return OutcomeOf(table.id, TableState::kOutOfMemory, 0, kOutOfMemoryMessage);
    }
    if (largeForm) events.Note({LogKind::kGeneratingTable, table.id});
    const BuildContext context{events, table.id, abort, settings};
    context.Progress(0);
    built = BuildPatternTable(entries, group, work->Get(), context);
    // A build checks its result as a load does before it is used or saved.
    if (built) fault = CheckTable(entries, table.id);
    if (!fault.empty()) {
      events.Note({LogKind::kTableDoesNotCheck, table.id, fault});
      built = false;
    }
  }
  if (!built) {
    // An unchecked table would give wrong bounds: leave it not loaded.
    std::memset(entries, 0, table.bytes);
    if (abort && abort->load()) return OutcomeOf(table.id, TableState::kAborted);
    events.Note({largeForm ? LogKind::kLargeBuildFailed : LogKind::kBuildFailed});
    return OutcomeOf(table.id, TableState::kBuildFailed, 0,
                     fault.empty() ? "the finished table does not check" : fault);
  }
  TableOutcome outcome = OutcomeOf(table.id, TableState::kOk);
  outcome.built = true;
  return outcome;
}

TableOutcome BuildTableFile(const std::filesystem::path& folder, const TableInfo& table,
                            bool largeForm, std::int8_t* entries, EventSink& events,
                            const std::atomic<bool>* abort, const PatternBuildSettings& settings) {
  const TableOutcome outcome = BuildTable(table, largeForm, entries, events, abort, settings);
  if (!outcome.built) return outcome;
  return SaveBuiltTable(folder, table, entries, events, abort);
}

}  // namespace tessarion
