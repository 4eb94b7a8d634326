// The public functions of tessarion/tables.h: the table set, the folder
// rule, the names of states and sources, and the end of a program whose
// mapped table file is cut short.
#include "tessarion/tables.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/file_steps.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/pattern_builder.h"
#include "tables/table_groups.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// How often the watcher of a set looks at its mapped files: a writer that
// opens one waits about this long, plus the copy.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// A table's memory: nothing, zero-filled or loaded memory of this process,
// or its file mapped under a read lease (with the file kept open to see it
// change), which may later have been replaced by a copy in place.
struct Slot {
  std::int8_t* memory = nullptr;
  const std::int8_t* mapping = nullptr;
  // The mapped file, open while the mapping (or the copy in its place) is
  // held.
  Descriptor file;
  // The file's identity when its bytes were last checked or compared.
  FileIdentity identity;
  // Where the bytes are and why; changed under the set's mutex only, read
  // without it.
  std::atomic<TableHolding> holding{TableHolding::kNotLoaded};
  // The mapping's pages are memory of this process now (a copy in place).
  bool mappingCopied = false;

  const std::int8_t* Entries() const { return mapping ? mapping : memory; }
  TableHolding Holding() const { return holding.load(std::memory_order_acquire); }
};

}  // namespace

struct TableSet::Slots {
  std::array<Slot, kTables.size()> slots{};
  // Held while a mapped table's file is looked at again (from any thread
  // that reports a result, and the watcher), and while a slot changes how
  // it holds its table.
  std::mutex mutex;
  // The watcher: a thread that looks at the mapped files every
  // kWatchInterval, so that a writer who opens one waits only that long
  // (plus the copy), also while nobody solves.
  std::thread watcher;
  std::condition_variable wake;
  bool stopWatching = false;
  // The process that started the watcher: a child made by fork has no such
  // thread, only its handle.
  pid_t watcherProcess = 0;

  Slot& operator[](TableId id) { return slots[IndexOf(id)]; }
  const Slot& operator[](TableId id) const { return slots[IndexOf(id)]; }

  ~Slots() {
    {
      std::lock_guard lock(mutex);
      stopWatching = true;
    }
    wake.notify_all();
    if (!watcher.joinable()) return;
    if (watcherProcess == getpid())
      watcher.join();
    else
      watcher.detach();
  }
};

namespace {

// No memory for the table itself.
TableOutcome NoMemory(TableId id) {
  return OutcomeOf(id, TableState::kOutOfMemory, 0,
                   "not enough memory for table " + std::string(Table(id).file));
}

void Unmap(Slot& slot, TableId id) {
  if (!slot.mapping) return;
  if (slot.mappingCopied)
    ReleaseTableMemory(const_cast<std::int8_t*>(slot.mapping), TableBytes(id));
  else
    UnmapTableFile(slot.mapping, TableBytes(id));
  slot.file.Close();
  slot.mapping = nullptr;
  slot.mappingCopied = false;
}

void FreeMemory(Slot& slot, TableId id) {
  if (slot.memory) ReleaseTableMemory(slot.memory, TableBytes(id));
  slot.memory = nullptr;
}

// Whether the open file's bytes equal `bytes` (the copy of a table): read
// piece by piece and compared. False when they differ or cannot be read.
bool FileHolds(int fd, const std::int8_t* bytes, std::size_t size) {
  std::vector<std::int8_t> piece(std::min(kFilePiece, size));
  for (std::size_t done = 0; done < size;) {
    const std::size_t want = std::min(piece.size(), size - done);
    const ssize_t got = pread(fd, piece.data(), want, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (std::memcmp(piece.data(), bytes + done, static_cast<std::size_t>(got)) != 0) return false;
    done += static_cast<std::size_t>(got);
  }
  // Nothing past the table's end either.
  std::int8_t past = 0;
  return pread(fd, &past, 1, static_cast<off_t>(size)) == 0;
}

// The look at a mapped table, with the set's mutex held: whether its bytes
// are still the ones checked. A lease that a writer waits for (or that the
// system took away) is answered with a copy of the checked bytes in the
// mapping's place before the lease goes; from then on the file is compared
// with the copy whenever its identity moves, and a difference is a change.
bool LookAgain(Slot& slot, TableId id) {
  const auto changed = [&] {
    slot.holding.store(TableHolding::kChanged, std::memory_order_release);
    return false;
  };
  FileIdentity now;
  switch (slot.Holding()) {
    case TableHolding::kMapped: {
      if (LeaseHeld(slot.file.Get())) return true;
      // A writer waits in its open, or the system took the lease away after
      // its lease-break time (this process stopped that long): every write
      // since the check would have moved the file's times, so an unmoved
      // identity means the mapping still holds the checked bytes.
      if (!FileIdentity::Of(slot.file.Get(), now) || !(now == slot.identity)) return changed();
      if (!ReplaceMappingWithCopy(slot.mapping, TableBytes(id))) return changed();
      slot.mappingCopied = true;
      // Copied while a writer could already write, had the lease been taken
      // away: the identity tells whether one began before the copy ended.
      if (!FileIdentity::Of(slot.file.Get(), now) || !(now == slot.identity)) return changed();
      LetLeaseGo(slot.file.Get());
      slot.holding.store(TableHolding::kCopiedForWriter, std::memory_order_release);
      return true;
    }
    case TableHolding::kCopiedForWriter:
      if (!FileIdentity::Of(slot.file.Get(), now)) return changed();
      if (now == slot.identity) return true;
      // Touched, renamed, linked or written: the bytes decide.
      if (!FileHolds(slot.file.Get(), slot.mapping, TableBytes(id))) return changed();
      slot.identity = now;
      return true;
    case TableHolding::kChanged: return false;
    default: return true;
  }
}

// Memory of this process for a table that has none, released when the work
// on it fails, unless it was there before.
class SlotMemory {
 public:
  SlotMemory(Slot& slot, TableId id) : slot_(slot), id_(id) {}
  ~SlotMemory() {
    if (owned_ && !kept_) FreeMemory(slot_, id_);
  }
  SlotMemory(const SlotMemory&) = delete;
  SlotMemory& operator=(const SlotMemory&) = delete;

  // False when the system has no memory for it.
  bool Acquire() {
    if (slot_.memory != nullptr) return true;
    try {
      slot_.memory = static_cast<std::int8_t*>(AllocateTableMemory(TableBytes(id_)));
    } catch (const std::bad_alloc&) {
      return false;
    }
    owned_ = true;
    return true;
  }
  void Keep() { kept_ = true; }

 private:
  Slot& slot_;
  TableId id_;
  bool owned_ = false;
  bool kept_ = false;
};

// Reads the table's file into memory of this process, checking what it
// reads; `why` is kept as the reason it is a private copy.
TableOutcome ReadInto(const std::filesystem::path& folder, TableId id, Slot& slot,
                      EventSink& events, const std::atomic<bool>* abort, TableHolding why) {
  SlotMemory memory(slot, id);
  if (!memory.Acquire()) return NoMemory(id);
  TableOutcome outcome = ReadTableFile(folder, Table(id), slot.memory, events, abort);
  if (outcome.Ok()) {
    memory.Keep();
    slot.holding.store(why, std::memory_order_release);
  }
  return outcome;
}

}  // namespace

// Maps and checks the table's file; on success the slot holds the mapping,
// under a read lease that the watcher looks at, or a private copy where the
// mapping would not be safe or, for `layout` kAuto, not fast (see
// MapCheckedTableFile).
TableOutcome TableSet::MapInto(TableId id, EventSink& events, const std::atomic<bool>* abort) {
  Slot& slot = (*slots_)[id];
  MappedTable mapped;
  const Gather gather = layout_ == TableLayout::kAuto ? Gather::kInHugePages : Gather::kAsCached;
  TableOutcome outcome =
      MapCheckedTableFile(folder_.path, Table(id), events, mapped, abort, gather);
  if (!outcome.Ok()) return outcome;
  if (mapped.holding != TableHolding::kMapped)
    return ReadInto(folder_.path, id, slot, events, abort, mapped.holding);
  {
    // The file stays open, so that a change of it can be seen.
    std::lock_guard lock(slots_->mutex);
    FreeMemory(slot, id);
    slot.mapping = mapped.mapping;
    slot.file = std::move(mapped.file);
    slot.identity = mapped.identity;
    slot.holding.store(TableHolding::kMapped, std::memory_order_release);
  }
  WatchMappedFiles();
  return outcome;
}

void TableSet::WatchMappedFiles() {
  Slots& s = *slots_;
  std::lock_guard lock(s.mutex);
  if (s.watcher.joinable() && s.watcherProcess == getpid()) return;
  // A child made by fork holds only the handle of its parent's watcher.
  if (s.watcher.joinable()) s.watcher.detach();
  try {
    s.watcher = std::thread([&s] {
      std::unique_lock held(s.mutex);
      while (!s.stopWatching) {
        s.wake.wait_for(held, kWatchInterval);
        for (std::size_t i = 0; i < s.slots.size() && !s.stopWatching; ++i) {
          Slot& slot = s.slots[i];
          const TableHolding holding = slot.Holding();
          if (holding == TableHolding::kMapped || holding == TableHolding::kCopiedForWriter)
            LookAgain(slot, kTables[i].id);
        }
      }
    });
    s.watcherProcess = getpid();
  } catch (const std::system_error&) {
    // No thread to be had: the looks before results and at the searches'
    // pump ticks answer writers alone.
  }
}

std::size_t BuildWorkBytes(TableId table) { return PatternBuildWorkBytes(GroupOf(table).Size()); }

TableSet::TableSet(TableFolder folder, TableLayout layout)
    : folder_(std::move(folder)), layout_(layout), slots_(std::make_unique<Slots>()) {}

TableSet::TableSet(const std::filesystem::path& folder, TableLayout layout)
    : TableSet(TableFolder{folder, TableFolderSource::kGiven}, layout) {}

TableSet::~TableSet() {
  for (const TableInfo& t : kTables) Release(t.id);
}

const TableFolder& TableSet::Folder() const { return folder_; }

void TableSet::SetFolder(TableFolder folder) { folder_ = std::move(folder); }

TableOutcome TableSet::Load(TableId table, EventSink& events, const std::atomic<bool>* abort) {
  if (Loaded(table)) return OutcomeOf(table, TableState::kOk);
  if (layout_ != TableLayout::kPrivate) return MapInto(table, events, abort);
  return ReadInto(folder_.path, table, (*slots_)[table], events, abort,
                  TableHolding::kAskedPrivate);
}

std::vector<TableOutcome> TableSet::Load(std::span<const TableId> tables, EventSink& events,
                                         const std::atomic<bool>* abort) {
  std::vector<TableOutcome> outcomes;
  for (TableId id : tables) outcomes.push_back(Load(id, events, abort));
  return outcomes;
}

std::vector<TableOutcome> TableSet::Build(std::span<const TableId> tables, EventSink& events,
                                          const std::atomic<bool>* abort, TableSaving saving) {
  std::vector<TableOutcome> outcomes;
  bool largeFailed = false;
  for (TableId id : tables) {
    if (Loaded(id)) {
      outcomes.push_back(OutcomeOf(id, TableState::kOk));
      continue;
    }
    if ((BuiltInLargeForm(id) && largeFailed) || (abort && abort->load())) {
      // Building the other of the pair would only cost time.
      outcomes.push_back(OutcomeOf(id, TableState::kAborted));
      continue;
    }
    TableOutcome outcome = Load(id, events, abort);
    // A file that is there but cannot be used is built anew; no memory for
    // the table is no reason to try a build, nor an abort.
    if (!outcome.Ok() && outcome.state != TableState::kOutOfMemory &&
        outcome.state != TableState::kAborted) {
      Slot& slot = (*slots_)[id];
      SlotMemory memory(slot, id);
      if (!memory.Acquire()) {
        outcome = NoMemory(id);
      } else {
        outcome = saving == TableSaving::kNone
                      ? BuildTable(Table(id), BuiltInLargeForm(id), slot.memory, events, abort)
                      : BuildTableFile(folder_.path, Table(id), BuiltInLargeForm(id), slot.memory,
                                       events, abort);
        if (outcome.Ok()) {
          memory.Keep();
          slot.holding.store(TableHolding::kBuilt, std::memory_order_release);
        }
      }
    }
    if (!outcome.Ok() && BuiltInLargeForm(id)) largeFailed = true;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

TableOutcome TableSet::Verify(TableId table, EventSink& events,
                              const std::atomic<bool>* abort) const {
  return VerifyTableFile(folder_.path, Table(table), events, abort);
}

TableOutcome TableSet::Inspect(TableId table) const {
  return InspectTableFile(folder_.path, Table(table));
}

bool TableSet::Loaded(TableId table) const {
  const std::int8_t* entries = (*slots_)[table].Entries();
  return entries != nullptr && entries[0] != 0;
}

bool TableSet::Unchanged(TableId table) const {
  Slot& slot = slots_->slots[IndexOf(table)];
  switch (slot.Holding()) {
    case TableHolding::kMapped:
      // The lease held: nobody could write the file since its check.
      if (LeaseHeld(slot.file.Get())) return true;
      break;
    case TableHolding::kCopiedForWriter: break;
    case TableHolding::kChanged: return false;
    default: return true;
  }
  std::lock_guard lock(slots_->mutex);
  return LookAgain(slot, table);
}

TableLayout TableSet::LayoutOf(TableId table) const {
  const Slot& slot = (*slots_)[table];
  if (slot.mapping && !slot.mappingCopied) return TableLayout::kShared;
  return Loaded(table) ? TableLayout::kPrivate : TableLayout::kAuto;
}

TableHolding TableSet::HoldingOf(TableId table) const {
  const Slot& slot = (*slots_)[table];
  const TableHolding holding = slot.Holding();
  if (holding == TableHolding::kChanged) return holding;
  return Loaded(table) ? holding : TableHolding::kNotLoaded;
}

bool TableSet::Ready(HeuristicKind kind) const {
  for (TableId id : Heuristic(kind).Tables())
    if (!Loaded(id)) return false;
  return true;
}

const std::int8_t* TableSet::Entries(TableId table) const { return (*slots_)[table].Entries(); }

void TableSet::Reserve(TableId table) {
  Slot& slot = (*slots_)[table];
  if (slot.Entries() == nullptr)
    slot.memory = static_cast<std::int8_t*>(AllocateTableMemory(TableBytes(table)));
}

void TableSet::Release(TableId table) {
  Slot& slot = (*slots_)[table];
  std::lock_guard lock(slots_->mutex);
  Unmap(slot, table);
  FreeMemory(slot, table);
  slot.holding.store(TableHolding::kNotLoaded, std::memory_order_release);
}

std::string TableSet::PrepareFolder() const { return PrepareTableFolder(folder_.path); }

std::vector<LeftoverFile> TableSet::Leftovers() const { return FindLeftoverFiles(folder_.path); }

std::vector<LeftoverFile> TableSet::RemoveLeftovers() const {
  return RemoveLeftoverFiles(folder_.path);
}

std::string_view TableHoldingText(TableHolding holding) {
  switch (holding) {
    case TableHolding::kNotLoaded: return "not loaded";
    case TableHolding::kMapped: return "mapped";
    case TableHolding::kAskedPrivate: return "private copy (asked for)";
    case TableHolding::kSmallPages: return "private copy (the system maps the file in small pages)";
    case TableHolding::kOpenForWriting:
      return "private copy (another program had the file open for writing)";
    case TableHolding::kNoLease:
      return "private copy (the system does not tell this program of writers: the file "
             "belongs to another user, or leases are off)";
    case TableHolding::kFileSystem:
      return "private copy (on this file system a file can change without a writer on this "
             "system)";
    case TableHolding::kChangedWhileRead:
      return "private copy (the file changed while it was read)";
    case TableHolding::kCopiedForWriter:
      return "private copy (made when another program opened the file for writing)";
    case TableHolding::kBuilt: return "private copy (built)";
    case TableHolding::kChanged: return "changed (not used)";
  }
  return "";
}

std::string_view TableStateName(TableState state) {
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

#if defined(__EMSCRIPTEN__)
// The page maps no files: nothing can be cut under it.
void EndWithMessageOnCutTableFile(const char*) {}
#else
namespace {

const char* cutTableFileMessage = "";
std::atomic<bool> cutTableFileSaid{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

// Internal linkage: the library puts no name outside its namespace.
void OnCutTableFile(int) {
  // Said once: another search thread that reads the cut file at the same
  // moment waits here for the end of the process (returning would read the
  // page again).
  if (!cutTableFileSaid.exchange(true)) {
    const ssize_t written =
        write(STDERR_FILENO, cutTableFileMessage, std::strlen(cutTableFileMessage));
    (void)written;
    _exit(1);
  }
  for (;;) pause();
}

}  // namespace

void EndWithMessageOnCutTableFile(const char* message) {
  cutTableFileMessage = message;
  struct sigaction cut {};
  cut.sa_handler = OnCutTableFile;
  sigemptyset(&cut.sa_mask);
  sigaction(SIGBUS, &cut, nullptr);
}
#endif

}  // namespace tessarion
