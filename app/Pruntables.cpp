#include "Pruntables.h"

#include <ctime>
#include <new>

#include "heuristic_items.h"
#include "tessarion/table_entries.h"

namespace tessarion::app {

Pruntables::Pruntables(EventSink& events) : events_(events), tables_(TableFolder{}) {}

void Pruntables::InitialiseTables() {
  if (initialised_) return;
  initialised_ = true;

  // Step 1-3: memory for every table; only the 7-8 pair may be refused, and
  // then both are absent.
  for (const TableInfo& t : kTables)
    if (!IsLargeTable(t.id)) ReserveTableEntries(tables_, t.id);
  try {
    for (const TableInfo& t : kTables)
      if (IsLargeTable(t.id)) ReserveTableEntries(tables_, t.id);
  } catch (const std::bad_alloc&) {
    ReleaseLargeTables();
  }

  // The generator and the walking-distance table (the first read-out builds
  // it). The other fixed tables are the engine's constants.
  SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  tessarion::Readout(HeuristicKind::kWalkingDistance, GoalBoard(kAnyGoal), kAnyGoal, tables_);

  // The pattern databases whose files are there.
  for (const TableInfo& t : kTables)
    if (!IsLargeTable(t.id)) tables_.Load(t.id, events_);
  if (!TableAbsent(TableId::k1to7) && !TableAbsent(TableId::k8to15))
    for (const TableInfo& t : kTables)
      if (IsLargeTable(t.id)) tables_.Load(t.id, events_);
}

int Pruntables::SolveBoard(const Board& board, GoalOrientation goal, HeuristicKind kind) {
  SolveRequest request;
  request.board = board;
  request.goal = goal;
  request.heuristic = kind;
  request.control = &control_;
  request.boundCap = boundCap_;
  control_.abort = false;
  last_ = SolveResult{};
  // As the design solves: with the tables as their memory holds them (a
  // table whose build failed reads 0, a weaker bound).
  last_ = SolveWithEntriesAsTheyAre(request, tables_, events_);
  switch (last_.outcome) {
    case SolveResult::Outcome::kSolved: return last_.finalBound;
    case SolveResult::Outcome::kUnsolvable: return kUnsolvable;
    case SolveResult::Outcome::kNoSolutionWithinCap: return kNoSolutionWithinCap;
    case SolveResult::Outcome::kAborted:
    case SolveResult::Outcome::kTablesChanged: break;
  }
  return kStopped;
}

void Pruntables::LoadOrBuildPatternDatabase(TableId id, bool loadOnly) {
  const TableOutcome outcome =
      loadOnly ? tables_.Load(id, events_) : tables_.Build(std::span(&id, 1), events_).front();
  if (outcome.state == TableState::kOutOfMemory) throw std::bad_alloc();
}

std::vector<TableOutcome> Pruntables::BuildTables(std::span<const TableId> order) {
  return tables_.Build(order, events_);
}

bool Pruntables::TableAbsent(TableId id) const { return TableEntries(tables_, id) == nullptr; }

void Pruntables::ReleaseLargeTables() {
  for (const TableInfo& t : kTables)
    if (IsLargeTable(t.id)) tables_.Release(t.id);
}

int Pruntables::Readout(HeuristicKind kind, const Board& board, GoalOrientation goal) const {
  // As the design reads out: -1 unless the tables its field tests are
  // loaded, the others as their memory holds them.
  for (const TableId id : Item(kind).TestedTables())
    if (!tables_.Loaded(id)) return -1;
  return ReadoutWithEntriesAsTheyAre(kind, board, goal, tables_);
}

Board& Pruntables::RandomBoard(Board& board, GoalOrientation goal) {
  return board = generator_.Next(goal);
}

int ShownDepth(int solveResult, SolutionMode mode) {
  return solveResult == 0 ? 0 : solveResult - (mode == SolutionMode::kAll ? 2 : 0);
}

}  // namespace tessarion::app
