#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "options.h"
#include "stream_host.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"
#include "tables/table_check.h"
#include "tables/table_memory.h"

namespace tessarion::cli {

namespace {

constexpr const char* kTablesUsage =
    "Usage: tessarion-cli tables build wd555|wd636|pdb78|all [--tables DIR]\n"
    "       tessarion-cli tables status [--tables DIR]\n"
    "\n"
    "build   reads the pattern databases of a heuristic that are on disk and builds\n"
    "        and saves the others, printing the log lines; a progress bar shows on\n"
    "        standard error when it is a terminal.\n"
    "status  tells for each of the eight table files whether it is present, has\n"
    "        the wrong size, holds what cannot be a finished table, or is missing.\n"
    "\n"
    "  --tables DIR    folder of the pattern-database files (default: .)\n"
    "\n"
    "Exit status: 0 when done, 1 when a table could not be built or saved, 2 on\n"
    "a bad argument.\n";

struct TableSet {
  const char* name;
  TableId first, last;  // a run of the start-up's tables
};
constexpr TableSet kSets[] = {{"wd555", kTable1to5, kTable11to15},
                              {"wd636", kTable1to6, kTable10to15},
                              {"pdb78", kTable1to7, kTable8to15},
                              {"all", kTable1to5, kTable8to15}};

// Loads or builds one table in memory of its own, and reports whether its
// file is in place afterwards.
bool BuildTable(TableId id, StreamHost& host) {
  const TileGroup g = kTableGroups[id];
  const auto bytes = static_cast<std::size_t>(GroupTableSize(g.last - g.first + 1));
  void* memory = nullptr;
  try {
    memory = AllocateTableMemory(bytes);
  } catch (const std::bad_alloc&) {
    std::cerr << "tessarion-cli tables: not enough memory for table " << TableFile(g.first, g.last)
              << '\n';
    return false;
  }
  auto* table = static_cast<std::int8_t*>(memory);
  host.EnableProgressBar(isatty(STDERR_FILENO) != 0);
  bool ok = true;
  try {
    if (id >= kTable1to7)
      ok = LoadOrBuildLargePatternDatabase(table, g.first, g.last, false) == 0;
    else
      LoadOrBuildPatternDatabase(table, g.first, g.last, false);
  } catch (const std::bad_alloc&) {
    host.FinishProgress();
    std::cerr << "tessarion-cli tables: not enough memory to build table "
              << TableFile(g.first, g.last) << '\n';
    ok = false;
  }
  host.FinishProgress();
  ReleaseTableMemory(memory, bytes);
  return ok && InspectTableFile(g.first, g.last) == TableFileState::kPresent;
}

int Build(const std::string& which, const std::string& folder) {
  const TableSet* set = nullptr;
  for (const TableSet& s : kSets)
    if (which == s.name) set = &s;
  if (!set) {
    std::cerr << "tessarion-cli tables build: unknown set '" << which
              << "' (wd555, wd636, pdb78 or all)\n\n"
              << kTablesUsage;
    return kExitUsage;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A build has nothing to abort: the first interrupt ends the tool at once.
  std::signal(SIGINT, SIG_DFL);

  StreamHost host(&std::cout);
  SetHost(&host);
  bool ok = true;
  for (int id = set->first; id <= set->last; ++id) ok &= BuildTable(TableId(id), host);
  std::cout.flush();
  SetHost(nullptr);
  return ok ? kExitOk : kExitFailure;
}

int Status() {
  for (const TileGroup g : kTableGroups) {
    const std::string name = TableFile(g.first, g.last);
    const TableFileReport report = VerifyTableFile(g.first, g.last);
    std::cout << name << std::string(8 - name.size(), ' ') << TableFileStateWord(report.state);
    if (report.state == TableFileState::kWrongSize)
      std::cout << " (" << report.bytes << " bytes instead of " << GroupTableSize(g.Size()) << ")";
    if (!report.detail.empty()) std::cout << " (" << report.detail << ")";
    std::cout << '\n';
  }
  return kExitOk;
}

}  // namespace

int TablesCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(args, {"--tables"}, {"--help", "-h"}, parsed, error)) {
    std::cerr << "tessarion-cli tables: " << error << "\n\n" << kTablesUsage;
    return kExitUsage;
  }
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::cout << kTablesUsage;
    return kExitOk;
  }
  const std::string folder = parsed.Value("--tables").value_or(".");
  SetTableFolder(folder);
  const auto& words = parsed.positional;
  if (words.size() == 2 && words[0] == "build") return Build(words[1], folder);
  if (words.size() == 1 && words[0] == "status") return Status();
  std::cerr << "tessarion-cli tables: expected 'build SET' or 'status'\n\n" << kTablesUsage;
  return kExitUsage;
}

}  // namespace tessarion::cli
