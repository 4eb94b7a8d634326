#include "table_setup.h"

#include <iostream>

#include "host.h"
#include "options.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"

namespace tessarion::cli {

bool PrepareTables(std::string_view command, HeuristicKind kind, const std::string& folder) {
  SetTableFolder(folder);
  // The loading lines are not part of a solve's output.
  NullHost quiet;
  EngineHost& previous = Host();
  SetHost(&quiet);
  InitialiseTablesWithoutLoading();
  const std::vector<TableId> missing = LoadTablesOf(kind);
  SetHost(&previous);
  if (missing.empty()) return true;

  std::string what;
  for (TableId id : missing) {
    const TileGroup g = kTableGroups[id];
    if (!what.empty()) what += ", ";
    what += TableFile(g.first, g.last);
    if (TableAbsent(id))
      what += " (no memory)";
    else if (InspectTableFile(g.first, g.last) == TableFileState::kWrongSize)
      what += " (wrong size)";
    else
      what += " (missing)";
  }
  std::cerr << "tessarion-cli " << command << ": the " << HeuristicName(kind)
            << " tables are not ready in '" << folder << "': " << what << "\n"
            << "Build them with: tessarion-cli tables build " << HeuristicName(kind)
            << (folder == "." ? std::string() : " --tables '" + folder + "'") << '\n';
  return false;
}

}  // namespace tessarion::cli
