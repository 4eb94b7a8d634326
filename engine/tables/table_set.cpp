#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <new>

#include "tables/catalogue.h"
#include "tables/pattern_builder.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"
#include "tessarion/tables.h"

namespace tessarion {

namespace {

// What a table's file was when it was checked: a shared table is read
// from it for as long as it is loaded.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

// A table's memory: nothing, zero-filled or loaded memory of this process,
// or its file mapped (with the file kept open to see it change).
struct Slot {
  std::int8_t* memory = nullptr;
  const std::int8_t* mapping = nullptr;
  int fd = -1;
  FileIdentity identity;

  const std::int8_t* Entries() const { return mapping ? mapping : memory; }
};

}  // namespace

struct TableSet::Slots {
  std::array<Slot, kTables.size()> slots{};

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

// Maps and checks the table's file; on success the slot holds the mapping,
// or, where `layout` asks for it, a private copy of it.
TableOutcome MapInto(const std::filesystem::path& folder, TableId id, TableLayout layout,
                     Slot& slot, EventSink& events, const std::atomic<bool>* abort) {
  const std::int8_t* mapping = nullptr;
  int fd = -1;
  const Gather gather = layout == TableLayout::kAuto ? Gather::kInHugePages : Gather::kAsCached;
  TableOutcome outcome =
      MapCheckedTableFile(folder, GroupOf(id), events, mapping, fd, abort, gather);
  if (!outcome.Ok()) return outcome;
  const std::size_t bytes = TableBytes(id);
  if (layout == TableLayout::kAuto && HugePageShare(mapping, bytes) < kEnoughHugePages) {
    close(fd);
    // Small pages would slow the searches down: a private copy of the
    // checked bytes.
    SlotMemory memory(slot, id);
    if (!memory.Acquire()) {
      UnmapTableFile(mapping, bytes);
      return NoMemory(id);
    }
    std::memcpy(slot.memory, mapping, bytes);
    memory.Keep();
    UnmapTableFile(mapping, bytes);
    return outcome;
  }
  // The file stays open, so that a change of it in place can be seen.
  struct stat info {};
  fstat(fd, &info);
  FreeMemory(slot, id);
  slot.mapping = mapping;
  slot.fd = fd;
  slot.identity = FileIdentity::Of(info);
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
  SlotMemory memory(slot, table);
  if (!memory.Acquire()) return NoMemory(table);
  TableOutcome outcome = ReadTableFile(folder_.path, GroupOf(table), slot.memory, events, abort);
  if (outcome.Ok()) memory.Keep();
  return outcome;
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
    if ((Table(id).large && largeFailed) || (abort && abort->load())) {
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
        outcome =
            BuildTableFile(folder_.path, GroupOf(id), slot.memory, Table(id).large, events, abort);
        if (outcome.Ok()) memory.Keep();
      }
    }
    if (!outcome.Ok() && Table(id).large) largeFailed = true;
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
  const Slot& slot = (*slots_)[table];
  if (!slot.mapping) return true;
  struct stat info {};
  return fstat(slot.fd, &info) == 0 && FileIdentity::Of(info) == slot.identity;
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

std::int8_t* TableSet::Writable(TableId table) {
  Slot& slot = (*slots_)[table];
  if (slot.mapping) {
    auto* memory = static_cast<std::int8_t*>(AllocateTableMemory(TableBytes(table)));
    std::memcpy(memory, slot.mapping, TableBytes(table));
    Unmap(slot, table);
    slot.memory = memory;
  }
  return slot.memory;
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

}  // namespace tessarion
