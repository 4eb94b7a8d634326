#include "table_setup.h"

#include <iostream>

#include "options.h"
#include "output.h"
#include "stream_host.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"

namespace tessarion::cli {

namespace {

// Loads the tables of `kinds` with a host that keeps the loading lines out
// of the output and ends the process on an interrupt, after `note`.
void LoadQuietly(const TableFolderChoice& folder, std::span<const HeuristicInfo> kinds,
                 const char* note) {
  SetTableFolder(folder.path);
  StreamHost quiet(nullptr);
  quiet.ExitOnInterrupt({}, note);
  EngineHost& previous = Host();
  SetHost(&quiet);
  InitialiseTablesWithoutLoading();
  for (const HeuristicInfo& h : kinds) LoadTablesOf(h.kind);
  quiet.ProcessEvents();
  SetHost(&previous);
}

}  // namespace

std::string BuildCommand(std::string_view set, const TableFolderChoice& folder) {
  std::string command = "tessarion-cli tables build ";
  command += set;
  if (folder.source == TableFolderSource::kGiven)
    command += " --tables '" + Printable(folder.path.string()) + "'";
  return command;
}

bool PrepareTables(HeuristicKind kind, const TableFolderChoice& folder) {
  // The solves to come are cut short.
  LoadQuietly(folder, std::span(&Heuristic(kind), 1), "aborted");
  std::string what;
  for (TableId id : Heuristic(kind).Tables()) {
    if (TableLoaded(id)) continue;
    const TileGroup g = kTableGroups[id];
    if (!what.empty()) what += ", ";
    what += TableFile(g.first, g.last) + " (";
    what +=
        TableAbsent(id) ? "no memory" : TableFileStateWord(VerifyTableFile(g.first, g.last).state);
    what += ")";
  }
  if (what.empty()) return true;
  Error() << "the " << HeuristicName(kind) << " tables are not ready in " << DescribeFolder(folder)
          << ": " << what << "\n"
          << "Build them with: " << BuildCommand(HeuristicName(kind), folder) << '\n';
  return false;
}

void LoadAvailableTables(const TableFolderChoice& folder) {
  LoadQuietly(folder, PatternHeuristics(), "");
}

}  // namespace tessarion::cli
