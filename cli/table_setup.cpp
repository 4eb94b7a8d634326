#include "table_setup.h"

#include <iostream>
#include <optional>

#include "options.h"
#include "output.h"
#include "stream_host.h"
#include "tables/pattern_database.h"
#include "tables/startup.h"
#include "tables/table_memory.h"

namespace tessarion::cli {

namespace {

// What an interrupt during a load says before it ends the process.
std::string interruptNote;

// Runs `load` with a host that keeps the loading lines out of the output and
// ends the process on an interrupt, after the note.
template <class Load>
void Quietly(Load load) {
  StreamHost quiet(nullptr);
  quiet.ExitOnInterrupt(interruptNote);
  EngineHost& previous = Host();
  SetHost(&quiet);
  load();
  quiet.ProcessEvents();
  SetHost(&previous);
}

// Loads the tables of `kinds`.
void LoadQuietly(const TableFolderChoice& folder, std::span<const HeuristicInfo> kinds) {
  SetTableFolder(folder.path);
  Quietly([&] {
    InitialiseTablesWithoutLoading();
    for (const HeuristicInfo& h : kinds) LoadTablesOf(h.kind);
  });
}

// `text` quoted for a POSIX shell: in single quotes, each single quote as
// '\''. Nothing when it holds a character that would not show as itself.
std::optional<std::string> ShellQuoted(std::string_view text) {
  if (Printable(text) != text) return std::nullopt;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<std::string> BuildCommand(std::string_view set, const TableFolderChoice& folder) {
  std::string command = "tessarion-cli tables build ";
  command += set;
  if (folder.source != TableFolderSource::kGiven) return command;
  const std::optional<std::string> quoted = ShellQuoted(folder.path.string());
  if (!quoted) return std::nullopt;
  return command + " --tables " + *quoted;
}

std::string BuildAdvice(std::string_view set, const TableFolderChoice& folder) {
  if (std::optional<std::string> command = BuildCommand(set, folder)) return *command;
  return "tessarion-cli tables build " + std::string(set) +
         " --tables DIR, DIR being the folder named above (its name holds characters that "
         "cannot be shown as they are)";
}

std::vector<UnusableTable> UnusableTables(HeuristicKind kind) {
  std::vector<UnusableTable> found;
  for (TableId id : Heuristic(kind).Tables()) {
    const TileGroup g = kTableGroups[id];
    for (int look = 0; !TableLoaded(id); ++look) {
      if (TableAbsent(id)) {
        found.push_back({id, "no memory", "no memory",
                         InspectTableFile(g.first, g.last) != TableFileState::kMissing});
        break;
      }
      const TableFileReport report = VerifyTableFile(g.first, g.last);
      if (report.state != TableFileState::kPresent) {
        found.push_back({id, std::string(TableFileStateWord(report.state)), Describe(report, g),
                         report.state != TableFileState::kMissing});
        break;
      }
      if (look == 3) {
        found.push_back({id, "replaced while it was read", "replaced while it was read", true});
        break;
      }
      Quietly([&] { LoadTablesOf(kind); });
    }
  }
  return found;
}

bool PrepareTables(HeuristicKind kind, const TableFolderChoice& folder) {
  // The solves to come are cut short.
  interruptNote = "aborted";
  LoadQuietly(folder, std::span(&Heuristic(kind), 1));
  const std::vector<UnusableTable> unusable = UnusableTables(kind);
  if (unusable.empty()) return true;
  std::string what;
  std::size_t memory = 0;
  bool noMemory = false;
  for (const UnusableTable& t : unusable) {
    const TileGroup g = kTableGroups[t.id];
    if (!what.empty()) what += ", ";
    what += TableFile(g.first, g.last) + " (" + t.word + ")";
    noMemory |= t.word == "no memory";
  }
  for (TableId id : Heuristic(kind).Tables()) memory += TableBytes(id);
  Error() << "the " << HeuristicName(kind) << " tables are not ready in " << DescribeFolder(folder)
          << ": " << what << "\n";
  if (noMemory)
    std::cerr << "They need " << (memory + (1 << 20) - 1) / (1 << 20)
              << " MiB of memory, which this system does not give: building them cannot help.\n";
  else
    std::cerr << "Build them with: " << BuildAdvice(HeuristicName(kind), folder) << '\n';
  return false;
}

void LoadAvailableTables(const TableFolderChoice& folder) {
  interruptNote.clear();
  LoadQuietly(folder, PatternHeuristics());
}

}  // namespace tessarion::cli
