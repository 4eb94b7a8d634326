#include <sys/statvfs.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "status_line.h"
#include "stream_host.h"
#include "table_folder.h"
#include "table_setup.h"
#include "tables/catalogue.h"
#include "tables/indexing.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"

namespace tessarion::cli {

const char* const kTablesUsage =
    "Usage: tessarion-cli tables build wd555|wd636|pdb78|all [--tables DIR]\n"
    "       tessarion-cli tables status [wd555|wd636|pdb78|all] [--tables DIR]\n"
    "       tessarion-cli tables verify [wd555|wd636|pdb78|all] [--tables DIR]\n"
    "\n"
    "build   reads the pattern databases of a heuristic that are on disk and builds\n"
    "        and saves the others, printing the log lines; a progress bar shows on\n"
    "        standard error when it is a terminal. A folder that cannot be made or\n"
    "        written, or lacks the room, is refused before any table is generated;\n"
    "        one where every table of the set is in place is only read.\n"
    "status  names the table folder and tells for each table file of the set (all\n"
    "        eight by default) whether it is ok, damaged, of the wrong size, not a\n"
    "        regular file or missing; lists what interrupted builds left behind.\n"
    "verify  checks each table file of the set and tells the same words, and\n"
    "        lists leftovers as status does.\n"
    "\n"
    "  --tables DIR    the folder of the table files. Without it: the folder in\n"
    "                  $TESSARION_TABLES, else the working folder when it holds a\n"
    "                  table file, else the per-user data folder\n"
    "                  ($XDG_DATA_HOME/tessarion, by default\n"
    "                  ~/.local/share/tessarion), made by the first build.\n"
    "\n"
    "Exit status: 0 when done and every table of the set is ok, 1 when a table\n"
    "could not be built or saved or (status, verify) is not ok, 2 on a bad\n"
    "argument, 128 + the signal number when interrupted.\n";

namespace {

namespace fs = std::filesystem;

// The tables of a heuristic of the catalogue, or all eight.
struct TableSet {
  std::string_view name;
  std::span<const TableId> tables;
};

constexpr auto kAllTables = [] {
  std::array<TableId, kTableCount> all{};
  for (int id = 0; id < kTableCount; ++id) all[id] = static_cast<TableId>(id);
  return all;
}();

std::optional<TableSet> FindSet(const std::string& name) {
  if (name == "all") return TableSet{"all", kAllTables};
  if (const std::optional<HeuristicKind> kind = HeuristicFromName(name))
    if (const HeuristicInfo& h = Heuristic(*kind); !h.Tables().empty())
      return TableSet{h.name, h.Tables()};
  Error() << "unknown set '" << Printable(name) << "' (wd555, wd636, pdb78 or all)\n\n"
          << kTablesUsage;
  return std::nullopt;
}

std::string TableName(TableId id) {
  const TileGroup g = kTableGroups[id];
  return TableFile(g.first, g.last);
}

// A size to three figures, rounded to the nearest: "2 bytes", "524 kB",
// "1.57 MB", "550 MB".
std::string Size(std::uintmax_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = double(bytes);
  const char* unit = "";
  for (const char* next : {"kB", "MB", "GB", "TB", "PB", "EB"}) {
    if (value < 999.5 && *unit) break;
    value /= 1000;
    unit = next;
  }
  char text[32];
  std::snprintf(text, sizeof text,
                value < 9.995   ? "%.2f %s"
                : value < 99.95 ? "%.1f %s"
                                : "%.0f %s",
                value, unit);
  return text;
}

// The folder itself, or, when it is yet to be made, the nearest folder
// above it that exists: the one whose room it would take.
fs::path WhereTheRoomIs(const fs::path& folder) {
  std::error_code error;
  fs::path path = fs::absolute(folder.empty() ? fs::path(".") : folder, error);
  if (error) path = folder;
  while (!fs::exists(path, error) && path.has_relative_path()) path = path.parent_path();
  return path;
}

// That there is room for the tables that are not there yet, then that the
// folder can be made and written in, with a file tried there. Nothing is
// asked of a folder where every table of the set is in place: they are
// only read. Nothing is made when the room is lacking. False after telling
// the user.
bool FolderUsable(const TableFolderChoice& folder, const TableSet& set) {
  std::uintmax_t needed = 0;
  for (TableId id : set.tables)
    if (InspectTableFile(kTableGroups[id].first, kTableGroups[id].last) != TableFileState::kPresent)
      needed += TableBytes(id);
  if (needed == 0) return true;
  // What interrupted builds left takes room too.
  RemoveLeftoverFiles();
  struct statvfs space {};
  if (statvfs(WhereTheRoomIs(folder.path).c_str(), &space) == 0) {
    const std::uintmax_t free = std::uintmax_t(space.f_bavail) * space.f_frsize;
    if (free < needed) {
      std::string need = Size(needed), have = Size(free);
      if (need == have)
        need = std::to_string(needed) + " bytes", have = std::to_string(free) + " bytes";
      Error() << "not enough room in the table folder " << DescribeFolder(folder)
              << ": the tables to build need " << need << ", " << have << " are free\n";
      return false;
    }
  }
  if (const std::string fault = PrepareTableFolder(); !fault.empty()) {
    Error() << Printable(fault) << '\n';
    return false;
  }
  return true;
}

// Loads or builds one table in memory of its own, and reports whether its
// file is in place afterwards.
bool BuildTable(TableId id, StreamHost& host) {
  const TileGroup g = kTableGroups[id];
  const std::string name = TableName(id);
  const std::size_t bytes = TableBytes(id);
  void* memory = nullptr;
  try {
    memory = AllocateTableMemory(bytes);
  } catch (const std::bad_alloc&) {
    Error() << "not enough memory for table " << name << '\n';
    return false;
  }
  host.StartProgress();
  auto* table = static_cast<std::int8_t*>(memory);
  bool ok = true;
  try {
    if (id >= kTable1to7)
      ok = LoadOrBuildLargePatternDatabase(table, g.first, g.last, false) == 0;
    else
      LoadOrBuildPatternDatabase(table, g.first, g.last, false);
  } catch (const std::bad_alloc&) {
    Error() << "not enough memory to build table " << name << '\n';
    ok = false;
  }
  ClearStatusLine();
  ReleaseTableMemory(memory, bytes);
  ok = ok && InspectTableFile(g.first, g.last) == TableFileState::kPresent;
  // The log tells why; a build error is said on standard error too, unless
  // the memory message has just said it.
  if (!ok && !host.TakeOutOfMemoryShown())
    Error() << "table " << name << " is not saved: " << Printable(host.LastLine()) << '\n';
  return ok;
}

int Build(const TableSet& set, const TableFolderChoice& folder) {
  if (!FolderUsable(folder, set)) return kExitFailure;
  StreamHost host(&std::cout);
  // An interrupt ends the build, and takes a half-written file with it.
  host.ExitOnInterrupt();
  SetHost(&host);
  bool ok = true;
  for (TableId id : set.tables) ok &= BuildTable(id, host);
  SetHost(nullptr);
  return ok ? kExitOk : kExitFailure;
}

// One line per table of the set; true when all are ok.
bool ReportTables(const TableSet& set) {
  bool allOk = true;
  for (TableId id : set.tables) {
    const std::string name = TableName(id);
    const TileGroup g = kTableGroups[id];
    const TableFileReport report = VerifyTableFile(g.first, g.last);
    allOk &= report.state == TableFileState::kPresent;
    std::cout << name << std::string(8 - name.size(), ' ') << Describe(report, g) << '\n';
    FlushOutput();
    if (Interrupted()) ExitInterrupted();
  }
  return allOk;
}

// False after telling the user when the folder is something else.
bool FolderOrNothing(const TableFolderChoice& folder) {
  std::error_code error;
  if (!fs::exists(folder.path, error) || fs::is_directory(folder.path, error)) return true;
  Error() << "the table folder " << DescribeFolder(folder) << " is not a folder\n";
  return false;
}

// A line for each temporary file that an interrupted build left.
void ReportLeftovers() {
  for (const LeftoverFile& l : FindLeftoverFiles())
    std::cout << Printable(l.path.filename().string()) << "   left by an interrupted build, "
              << Size(l.bytes) << '\n';
}

int Status(const TableSet& set, const TableFolderChoice& folder) {
  std::cout << "table folder: " << DescribeFolder(folder) << '\n';
  if (!FolderOrNothing(folder)) return kExitFailure;
  const bool allOk = ReportTables(set);
  ReportLeftovers();
  return allOk ? kExitOk : kExitFailure;
}

int Verify(const TableSet& set, const TableFolderChoice& folder) {
  if (!FolderOrNothing(folder)) return kExitFailure;
  const bool allOk = ReportTables(set);
  ReportLeftovers();
  if (allOk) return kExitOk;
  Error() << "some table files in " << DescribeFolder(folder)
          << " are not ok; rebuild with: " << BuildAdvice(set.name, folder) << '\n';
  return kExitFailure;
}

}  // namespace

int TablesCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--tables"}, {}, kTablesUsage, parsed)) return *done;
  const auto& words = parsed.positional;
  const std::string action = words.empty() ? "" : words[0];
  const bool build = action == "build" && words.size() == 2;
  const bool inspect = (action == "status" || action == "verify") && words.size() <= 2;
  if (!build && !inspect) {
    Error() << "expected 'build SET', 'status [SET]' or 'verify [SET]'\n\n" << kTablesUsage;
    return kExitUsage;
  }
  const std::optional<TableSet> set = FindSet(words.size() == 2 ? words[1] : "all");
  if (!set) return kExitUsage;
  SetCommandName("tables " + action);
  const TableFolderChoice folder = TableFolderInUse(parsed.Value("--tables"));
  SetTableFolder(folder.path);
  if (build) return Build(*set, folder);
  // An interrupt ends the run between two files, or at a pump of the engine
  // while it reads one.
  StreamHost quiet(nullptr);
  quiet.ExitOnInterrupt();
  SetHost(&quiet);
  if (action == "status") return Status(*set, folder);
  return Verify(*set, folder);
}

}  // namespace tessarion::cli
