/*
 * Gives access to a table set's entries and runs solves and read-outs on whatever those entries
 * hold. Unlike Solve and Readout, the functions here do not ask whether the tables are Ready.
 */
#include "tessarion/table_entries.h"

#include <memory>
#include <utility>

#include "search/driver.h"
#include "search/readouts.h"
#include "search/search_threads.h"

namespace tessarion {

const std::int8_t* TableEntries(const TableSet& tables, TableId table) {
  return tables.Entries(table);
}

void ReserveTableEntries(TableSet& tables, TableId table) { tables.Reserve(table); }

int ReadoutWithEntriesAsTheyAre(HeuristicKind kind, const Board& board, GoalOrientation goal,
                                const TableSet& tables) {
  CheckReadoutArguments(kind, board);
  // BoundValue needs memory behind every table of the kind, so a single null pointer is enough to
  // answer -1.
  for (const TableId id : Heuristic(kind).Tables())
    if (TableEntries(tables, id) == nullptr) return -1;
  return BoundValue(kind, board, goal, tables);
}

SolveResult SolveWithEntriesAsTheyAre(const SolveRequest& request, const TableSet& tables,
                                      EventSink& events) {
  const auto session = std::make_unique<SolveSession>();
  session->threads = SearchThreadShareAccess::Of(request.threadShare);
  SolveBoard(*session, request, tables, events);
  return std::move(session->result);
}

}  // namespace tessarion
