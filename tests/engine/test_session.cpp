/*
 * Holds the one session, control, table set, event sink, bound cap and random source that the test
 * programs share, and runs the engine on them. SolveBoard gathers this state into a request for
 * the driver. InitialiseTables reserves memory before it loads any table file, and does its work
 * once until ResetTablesForTesting. The table queries and releases act on the set that
 * DefaultTables creates on first use.
 */
#include "test_session.h"

#include <memory>
#include <new>

#include "model/random_board.h"
#include "search/driver.h"
#include "tables/walking_distance.h"
#include "tessarion/table_entries.h"

namespace tessarion {

SolveSession DefaultSession;
SolveControl DefaultControl;

namespace {
EventSink* defaultEvents = nullptr;
std::unique_ptr<TableSet> defaultTables;
bool initialised = false;
int boundCap = kBoundCap;
RandomSource source;
// The request of the session's running solve, which its records point to.
SolveRequest request;
}  // namespace

void SetDefaultEvents(EventSink* events) { defaultEvents = events; }

EventSink& DefaultEvents() { return defaultEvents ? *defaultEvents : NoEvents(); }

TableSet& DefaultTables() {
  if (!defaultTables) defaultTables = std::make_unique<TableSet>(TableFolder{});
  return *defaultTables;
}

void SetDefaultTableFolder(TableFolder folder) { DefaultTables().SetFolder(std::move(folder)); }

int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind) {
  // Starting from a fresh request keeps settings of the previous solve out of the fields not
  // assigned below.
  request = SolveRequest{};
  request.board = board;
  request.goal = orientation;
  request.heuristic = kind;
  request.control = &DefaultControl;
  request.boundCap = boundCap;
  return SolveBoard(DefaultSession, request, DefaultTables(), DefaultEvents());
}

void SetBoundCap(int cap) { boundCap = cap; }

void InitialiseTables() {
  if (initialised) return;
  initialised = true;
  TableSet& tables = DefaultTables();
  // The tables not in large form get their memory first, outside the try, so a refusal of the
  // large pair costs none of them.
  for (const TableId id : kAllTables)
    if (!BuiltInLargeForm(id)) ReserveTableEntries(tables, id);
  try {
    for (const TableId id : kAllTables)
      if (BuiltInLargeForm(id)) ReserveTableEntries(tables, id);
  } catch (const std::bad_alloc&) {
    // One of the pair may have its memory already when the other is refused; releasing both leaves
    // them absent together.
    ReleaseLargeTables();
  }
  WalkingDistanceTable();
  for (const TableId id : kAllTables)
    if (!BuiltInLargeForm(id)) tables.Load(id, DefaultEvents());
  if (!TableAbsent(TableId::k1to7) && !TableAbsent(TableId::k8to15))
    for (const TableId id : kAllTables)
      if (BuiltInLargeForm(id)) tables.Load(id, DefaultEvents());
}

void ResetTablesForTesting() {
  for (const TableInfo& t : kTables) DefaultTables().Release(t.id);
  // With the flag still set, the next InitialiseTables would return at once and leave the released
  // tables without memory.
  initialised = false;
}

bool TableAbsent(TableId id) { return TableEntries(DefaultTables(), id) == nullptr; }

bool TableLoaded(TableId id) { return DefaultTables().Loaded(id); }

void ReleaseLargeTables() {
  DefaultTables().Release(TableId::k1to7);
  DefaultTables().Release(TableId::k8to15);
}

void SeedRandom(std::uint32_t seed) { source = RandomSource(seed); }

int RandomNumber() { return source.Next(); }

Board& RandomBoard(Board& board, GoalOrientation orientation) {
  return RandomBoard(board, orientation, source);
}

}  // namespace tessarion
