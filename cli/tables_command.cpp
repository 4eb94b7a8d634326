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
#include "stream_events.h"
#include "table_folder.h"
#include "table_setup.h"
#include "tessarion/tessarion.h"

namespace tessarion::cli {

const CommandHelp kTablesHelp = {
    "tables", "tessarion-cli tables build|status|verify [SET] [--tables DIR]",
    "Usage: tessarion-cli tables build {sets} [--tables DIR]\n"
    "       tessarion-cli tables status [{sets}] [--tables DIR]\n"
    "       tessarion-cli tables verify [{sets}] [--tables DIR]\n"
    "\n"
    "build   reads the pattern databases of a heuristic that are on disk and builds\n"
    "        and saves the others, printing the log lines; a progress bar shows on\n"
    "        standard error when it is a terminal. A folder that cannot be made or\n"
    "        written, or lacks the room, is refused before any table is generated;\n"
    "        one where every table of the set is in place is only read.\n"
    "status  names the table folder and tells for each table file of the set\n"
    "        (every table by default) whether it is ok, damaged, of the wrong size,\n"
    "        not a regular file or missing; lists what interrupted builds left behind.\n"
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
    "argument, 128 + the signal number when interrupted.\n"};

namespace {

namespace fs = std::filesystem;

// The tables of a heuristic of the catalogue, or all of them.
struct Selection {
  std::string_view name;
  std::span<const TableId> tables;
};

constexpr auto kAllTables = [] {
  std::array<TableId, kTables.size()> all{};
  for (std::size_t i = 0; i < kTables.size(); ++i) all[i] = kTables[i].id;
  return all;
}();

std::optional<Selection> FindSet(const std::string& name) {
  if (name == "all") return Selection{"all", kAllTables};
  if (const std::optional<HeuristicKind> kind = HeuristicFromName(name))
    if (const HeuristicInfo& h = Heuristic(*kind); !h.Tables().empty())
      return Selection{h.name, h.Tables()};
  std::vector<std::string_view> sets;
  for (const HeuristicInfo& h : kHeuristics)
    if (!h.Tables().empty()) sets.push_back(h.name);
  sets.push_back("all");
  UsageError(kTablesHelp, "unknown set '" + Printable(name) + "' (" + TableSetNames(", ", " or ") +
                              ")" + DidYouMean(name, sets));
  return std::nullopt;
}

std::string TableName(TableId id) { return std::string(Table(id).file); }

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
bool FolderUsable(const TableSet& tables, const Selection& set) {
  const TableFolder& folder = tables.Folder();
  std::uintmax_t needed = 0;
  for (TableId id : set.tables)
    if (!tables.Inspect(id).Ok()) needed += Table(id).bytes;
  if (needed == 0) return true;
  // What interrupted builds left takes room too.
  tables.RemoveLeftovers();
  struct statvfs space {};
  // A file system that counts no blocks (/proc, /sys) tells nothing of its
  // room: making the folder there says what is wrong.
  if (statvfs(WhereTheRoomIs(folder.path).c_str(), &space) == 0 && space.f_blocks > 0) {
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
  if (const std::string fault = tables.PrepareFolder(); !fault.empty()) {
    Error() << Printable(fault) << '\n';
    return false;
  }
  return true;
}

// Loads or builds one table, and reports whether its file is in place
// afterwards; the table is let go then, so that a set is built in the
// memory of its largest table.
bool BuildTable(TableId id, TableSet& tables, StreamEvents& events) {
  const std::string name = TableName(id);
  const TableOutcome outcome = tables.Build(std::span(&id, 1), events, &TableWorkAbort()).front();
  tables.Release(id);
  ClearStatusLine();
  if (outcome.state == TableState::kAborted || Interrupted()) ExitInterrupted();
  if (outcome.state == TableState::kOutOfMemory) {
    Error() << outcome.message << '\n';
    // The design's words for the work memory of the 7-8 pair's build, then
    // what it takes on this system.
    if (outcome.message.starts_with("You do not have enough memory to use this heuristics."))
      Error() << "On this system the 7-8 tables need "
              << (Table(TableId::k1to7).bytes + Table(TableId::k8to15).bytes + (1 << 20) - 1) /
                     (1 << 20)
              << " MiB of memory, and building table " << name << " about "
              << (BuildWorkBytes(id) + (1 << 20) - 1) / (1 << 20) << " MiB more.\n";
    return false;
  }
  if (!outcome.Ok()) {
    Error() << "table " << name << " is not built: " << Describe(outcome) << '\n';
    return false;
  }
  if (outcome.built && !outcome.saved) {
    Error() << "table " << name << " is not saved: " << Printable(outcome.message) << '\n';
    return false;
  }
  return tables.Inspect(id).Ok();
}

int Build(TableSet& tables, const Selection& set) {
  if (!FolderUsable(tables, set)) return kExitFailure;
  StreamEvents events(&std::cout);
  events.SetAbortFlag(&TableWorkAbort());
  bool ok = true;
  for (TableId id : set.tables) ok &= BuildTable(id, tables, events);
  return ok ? kExitOk : kExitFailure;
}

// One line per table of the set; true when all are ok.
bool ReportTables(const TableSet& tables, const Selection& set) {
  bool allOk = true;
  for (TableId id : set.tables) {
    const std::string name = TableName(id);
    const TableOutcome outcome = tables.Verify(id, QuietEvents(), &TableWorkAbort());
    if (outcome.state == TableState::kAborted || Interrupted()) ExitInterrupted();
    allOk &= outcome.Ok();
    std::cout << name << std::string(8 - name.size(), ' ') << Describe(outcome) << '\n';
    FlushOutput();
  }
  return allOk;
}

// False after telling the user when the folder is something else.
bool FolderOrNothing(const TableFolder& folder) {
  std::error_code error;
  if (!fs::exists(folder.path, error) || fs::is_directory(folder.path, error)) return true;
  Error() << "the table folder " << DescribeFolder(folder) << " is not a folder\n";
  return false;
}

// A line for each temporary file that an interrupted build left.
void ReportLeftovers(const TableSet& tables) {
  for (const LeftoverFile& l : tables.Leftovers())
    std::cout << Printable(l.path.filename().string()) << "   left by an interrupted build, "
              << Size(l.bytes) << '\n';
}

int Status(const TableSet& tables, const Selection& set) {
  const TableFolder& folder = tables.Folder();
  std::cout << "table folder: " << DescribeFolder(folder) << '\n';
  if (!FolderOrNothing(folder)) return kExitFailure;
  const bool allOk = ReportTables(tables, set);
  ReportLeftovers(tables);
  return allOk ? kExitOk : kExitFailure;
}

int Verify(const TableSet& tables, const Selection& set) {
  const TableFolder& folder = tables.Folder();
  if (!FolderOrNothing(folder)) return kExitFailure;
  const bool allOk = ReportTables(tables, set);
  ReportLeftovers(tables);
  if (allOk) return kExitOk;
  Error() << "some table files in " << DescribeFolder(folder)
          << " are not ok; rebuild with: " << BuildAdvice(set.name, folder) << '\n';
  return kExitFailure;
}

}  // namespace

int TablesCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--tables"}, {}, kTablesHelp, parsed)) return *done;
  const auto& words = parsed.positional;
  const std::string action = words.empty() ? "" : words[0];
  const bool build = action == "build" && words.size() == 2;
  const bool inspect = (action == "status" || action == "verify") && words.size() <= 2;
  if (!build && !inspect) {
    std::string message = "expected 'build SET', 'status [SET]' or 'verify [SET]'";
    if (!action.empty() && action != "build" && action != "status" && action != "verify")
      message +=
          ", not '" + Printable(action) + "'" + DidYouMean(action, {"build", "status", "verify"});
    UsageError(kTablesHelp, message);
    return kExitUsage;
  }
  const std::optional<Selection> set = FindSet(words.size() == 2 ? words[1] : "all");
  if (!set) return kExitUsage;
  SetCommandName("tables " + action);
  // The tables are only checked here, never searched: mapped, not copied.
  TableSet tables{TableFolderInUse(parsed.Value("--tables")), TableLayout::kShared};
  if (build) return Build(tables, *set);
  if (action == "status") return Status(tables, *set);
  return Verify(tables, *set);
}

}  // namespace tessarion::cli
