#include "tessarion/table_entries.h"

#include <memory>
#include <utility>

#include "search/driver.h"
#include "search/search_threads.h"

namespace tessarion {

const std::int8_t* TableEntries(const TableSet& tables, TableId table) {
  return tables.Entries(table);
}

void ReserveTableEntries(TableSet& tables, TableId table) { tables.Reserve(table); }

SolveResult SolveWithEntriesAsTheyAre(const SolveRequest& request, const TableSet& tables,
                                      EventSink& events) {
  const auto session = std::make_unique<SolveSession>();
  session->threads = SearchThreadShareAccess::Of(request.threadShare);
  SolveBoard(*session, request, tables, events);
  return std::move(session->result);
}

}  // namespace tessarion
