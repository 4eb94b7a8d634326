#include <array>
#include <new>

#include "tables/catalogue.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"
#include "tessarion/tables.h"

namespace tessarion {

// A table's memory: nullptr until it is reserved, loaded or built.
struct TableSet::Slots {
  std::array<std::int8_t*, kTables.size()> entries{};

  std::int8_t*& operator[](TableId id) { return entries[IndexOf(id)]; }
  std::int8_t* operator[](TableId id) const { return entries[IndexOf(id)]; }
};

namespace {

TableOutcome OutcomeOf(TableId id, TableState state, std::string message = {}) {
  TableOutcome outcome;
  outcome.table = id;
  outcome.state = state;
  outcome.message = std::move(message);
  return outcome;
}

// Memory for a table that has none: the table's own, released when the
// work on it fails, unless it was there before.
class SlotMemory {
 public:
  SlotMemory(std::int8_t*& slot, TableId id) : slot_(slot), id_(id) {}
  ~SlotMemory() {
    if (owned_ && !kept_) {
      ReleaseTableMemory(slot_, TableBytes(id_));
      slot_ = nullptr;
    }
  }
  SlotMemory(const SlotMemory&) = delete;
  SlotMemory& operator=(const SlotMemory&) = delete;

  // False when the system has no memory for it.
  bool Acquire() {
    if (slot_ != nullptr) return true;
    try {
      slot_ = static_cast<std::int8_t*>(AllocateTableMemory(TableBytes(id_)));
    } catch (const std::bad_alloc&) {
      return false;
    }
    owned_ = true;
    return true;
  }
  void Keep() { kept_ = true; }

 private:
  std::int8_t*& slot_;
  TableId id_;
  bool owned_ = false;
  bool kept_ = false;
};

TableOutcome NoMemory(TableId id) {
  return OutcomeOf(id, TableState::kOutOfMemory,
                   Table(id).large ? kOutOfMemoryMessage : "not enough memory for the table");
}

}  // namespace

TableSet::TableSet(TableFolder folder)
    : folder_(std::move(folder)), slots_(std::make_unique<Slots>()) {}

TableSet::TableSet(const std::filesystem::path& folder)
    : TableSet(TableFolder{folder, TableFolderSource::kGiven}) {}

TableSet::~TableSet() {
  for (const TableInfo& t : kTables) Release(t.id);
}

const TableFolder& TableSet::Folder() const { return folder_; }

TableOutcome TableSet::Load(TableId table, EventSink& events) {
  if (Loaded(table)) return OutcomeOf(table, TableState::kOk);
  SlotMemory memory((*slots_)[table], table);
  if (!memory.Acquire()) return NoMemory(table);
  TableOutcome outcome = ReadTableFile(folder_.path, GroupOf(table), (*slots_)[table], events);
  if (outcome.Ok()) memory.Keep();
  return outcome;
}

std::vector<TableOutcome> TableSet::Load(std::span<const TableId> tables, EventSink& events) {
  std::vector<TableOutcome> outcomes;
  for (TableId id : tables) outcomes.push_back(Load(id, events));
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
    SlotMemory memory((*slots_)[id], id);
    TableOutcome outcome;
    if (!memory.Acquire()) {
      outcome = NoMemory(id);
    } else {
      outcome = ReadTableFile(folder_.path, GroupOf(id), (*slots_)[id], events);
      if (!outcome.Ok())
        outcome = BuildTableFile(folder_.path, GroupOf(id), (*slots_)[id], Table(id).large, events,
                                 abort);
      if (outcome.Ok()) memory.Keep();
    }
    if (!outcome.Ok() && Table(id).large) largeFailed = true;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

TableOutcome TableSet::Verify(TableId table, EventSink& events) const {
  return VerifyTableFile(folder_.path, GroupOf(table), events);
}

TableOutcome TableSet::Inspect(TableId table) const {
  return InspectTableFile(folder_.path, GroupOf(table));
}

bool TableSet::Loaded(TableId table) const {
  const std::int8_t* entries = (*slots_)[table];
  return entries != nullptr && entries[0] != 0;
}

bool TableSet::Ready(HeuristicKind kind) const {
  for (TableId id : Heuristic(kind).Tables())
    if (!Loaded(id)) return false;
  return true;
}

const std::int8_t* TableSet::Entries(TableId table) const { return (*slots_)[table]; }

void TableSet::Reserve(TableId table) {
  std::int8_t*& slot = (*slots_)[table];
  if (slot == nullptr) slot = static_cast<std::int8_t*>(AllocateTableMemory(TableBytes(table)));
}

void TableSet::Release(TableId table) {
  std::int8_t*& slot = (*slots_)[table];
  if (slot) ReleaseTableMemory(slot, TableBytes(table));
  slot = nullptr;
}

std::string TableSet::PrepareFolder() const { return PrepareTableFolder(folder_.path); }

std::vector<LeftoverFile> TableSet::Leftovers() const { return FindLeftoverFiles(folder_.path); }

std::vector<LeftoverFile> TableSet::RemoveLeftovers() const {
  return RemoveLeftoverFiles(folder_.path);
}

}  // namespace tessarion
