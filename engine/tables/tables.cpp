// The public functions of tessarion/tables.h: the table set, the folder
// rule, the names of states and sources, and the end of a program whose
// mapped table file is cut short.
#include "tessarion/tables.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/pattern_builder.h"
#include "tables/table_groups.h"
#include "tables/table_memory.h"

namespace tessarion {

namespace {

// A table's memory: nothing, zero-filled or loaded memory of this process,
// or its file mapped (with the file kept open to see it change).
struct Slot {
  std::int8_t* memory = nullptr;
  const std::int8_t* mapping = nullptr;
  int fd = -1;
  // The file's identity when its bytes were last checked.
  FileIdentity identity;

  const std::int8_t* Entries() const { return mapping ? mapping : memory; }
};

}  // namespace

struct TableSet::Slots {
  std::array<Slot, kTables.size()> slots{};
  // Held while a shared table's file is looked at again (from any thread
  // that reports a result).
  std::mutex recheck;

  Slot& operator[](TableId id) { return slots[IndexOf(id)]; }
  const Slot& operator[](TableId id) const { return slots[IndexOf(id)]; }
};

namespace {

TableOutcome OutcomeOf(TableId id, TableState state, std::string message = {}) {
  TableOutcome outcome;
  outcome.table = id;
  outcome.state = state;
  outcome.message = std::move(message);
  return outcome;
}

// No memory for the table itself.
TableOutcome NoMemory(TableId id) {
  return OutcomeOf(id, TableState::kOutOfMemory,
                   "not enough memory for table " + std::string(Table(id).file));
}

void Unmap(Slot& slot, TableId id) {
  if (!slot.mapping) return;
  UnmapTableFile(slot.mapping, TableBytes(id));
  close(slot.fd);
  slot.mapping = nullptr;
  slot.fd = -1;
}

void FreeMemory(Slot& slot, TableId id) {
  if (slot.memory) ReleaseTableMemory(slot.memory, TableBytes(id));
  slot.memory = nullptr;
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
// reads.
TableOutcome ReadInto(const std::filesystem::path& folder, TableId id, Slot& slot,
                      EventSink& events, const std::atomic<bool>* abort) {
  SlotMemory memory(slot, id);
  if (!memory.Acquire()) return NoMemory(id);
  TableOutcome outcome = ReadTableFile(folder, GroupOf(id), slot.memory, events, abort);
  if (outcome.Ok()) memory.Keep();
  return outcome;
}

// Maps and checks the table's file; on success the slot holds the mapping,
// or a private copy where the mapping would not be safe or, for `layout`
// kAuto, not fast (see MapCheckedTableFile).
TableOutcome MapInto(const std::filesystem::path& folder, TableId id, TableLayout layout,
                     Slot& slot, EventSink& events, const std::atomic<bool>* abort) {
  MappedTable mapped;
  const Gather gather = layout == TableLayout::kAuto ? Gather::kInHugePages : Gather::kAsCached;
  TableOutcome outcome = MapCheckedTableFile(folder, GroupOf(id), events, mapped, abort, gather);
  if (!outcome.Ok()) return outcome;
  if (mapped.copyInstead) return ReadInto(folder, id, slot, events, abort);
  // The file stays open, so that a change of it can be seen.
  FreeMemory(slot, id);
  slot.mapping = mapped.mapping;
  slot.fd = mapped.fd;
  slot.identity = mapped.identity;
  return outcome;
}

}  // namespace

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
  Slot& slot = (*slots_)[table];
  if (layout_ != TableLayout::kPrivate)
    return MapInto(folder_.path, table, layout_, slot, events, abort);
  return ReadInto(folder_.path, table, slot, events, abort);
}

std::vector<TableOutcome> TableSet::Load(std::span<const TableId> tables, EventSink& events,
                                         const std::atomic<bool>* abort) {
  std::vector<TableOutcome> outcomes;
  for (TableId id : tables) outcomes.push_back(Load(id, events, abort));
  return outcomes;
}

std::vector<TableOutcome> TableSet::Build(std::span<const TableId> tables, EventSink& events,
                                          const std::atomic<bool>* abort) {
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
        outcome = BuildTableFile(folder_.path, GroupOf(id), slot.memory, BuiltInLargeForm(id),
                                 events, abort);
        if (outcome.Ok()) memory.Keep();
      }
    }
    if (!outcome.Ok() && BuiltInLargeForm(id)) largeFailed = true;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

TableOutcome TableSet::Verify(TableId table, EventSink& events,
                              const std::atomic<bool>* abort) const {
  return VerifyTableFile(folder_.path, GroupOf(table), events, abort);
}

TableOutcome TableSet::Inspect(TableId table) const {
  return InspectTableFile(folder_.path, GroupOf(table));
}

bool TableSet::Loaded(TableId table) const {
  const std::int8_t* entries = (*slots_)[table].Entries();
  return entries != nullptr && entries[0] != 0;
}

bool TableSet::Unchanged(TableId table) const {
  Slot& slot = slots_->slots[IndexOf(table)];
  if (!slot.mapping) return true;
  std::lock_guard lock(slots_->recheck);
  FileIdentity now;
  if (!FileIdentity::Of(slot.fd, now)) return false;
  // Nobody had the file open for writing when its bytes were last checked,
  // so any write since would have moved its times: a writer that came later
  // faults on its first write, even through a mapping.
  if (now == slot.identity) return true;
  // Renamed, linked, removed, its mode or times changed, or written: the
  // bytes decide.
  const Writers writers = WritersOf(slot.fd);
  bool stopped = false;
  if (!CheckMapping(slot.mapping, GroupOf(table), NoEvents(), nullptr, stopped).empty())
    return false;
  // While somebody may write without moving the times (through a page
  // already written), every look checks the bytes again.
  if (writers == Writers::kNone) slot.identity = now;
  return true;
}

TableLayout TableSet::LayoutOf(TableId table) const {
  const Slot& slot = (*slots_)[table];
  if (slot.mapping) return TableLayout::kShared;
  return Loaded(table) ? TableLayout::kPrivate : TableLayout::kAuto;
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
  Unmap(slot, table);
  FreeMemory(slot, table);
}

std::string TableSet::PrepareFolder() const { return PrepareTableFolder(folder_.path); }

std::vector<LeftoverFile> TableSet::Leftovers() const { return FindLeftoverFiles(folder_.path); }

std::vector<LeftoverFile> TableSet::RemoveLeftovers() const {
  return RemoveLeftoverFiles(folder_.path);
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
