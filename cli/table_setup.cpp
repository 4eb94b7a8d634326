/*
 * Loads the tables a heuristic needs and, when some cannot be used, tells why and which command
 * builds them. PrepareTables gets the unusable ones from LoadTablesOf, which checks the file of
 * each table that failed to load, and then prints BuildAdvice. The table work here shares one
 * abort flag: the quiet events set it at a pump after an interrupt, and EndIfInterrupted ends the
 * process once the work has returned.
 */
#include "table_setup.h"

#include <iostream>
#include <optional>

#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "stream_events.h"

namespace tessarion::cli {

namespace {

// `text` quoted for a POSIX shell: in single quotes, each single quote as
// '\''. Nothing when it holds a character that would not show as itself.
std::optional<std::string> ShellQuoted(std::string_view text) {
  if (Printable(text) != text) return std::nullopt;
  std::string quoted = "'";
  // "it's" becomes 'it'\''s': the quoting closes, an escaped quote follows, and the quoting opens
  // again.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An interrupt during table work: the process ends, after "aborted" when
// solves were to follow.
void EndIfInterrupted(bool abortNote) {
  if (!Interrupted() && !TableWorkAbort().load()) return;
  if (abortNote) SayAborted();
  ExitInterrupted();
}

}  // namespace

std::atomic<bool>& TableWorkAbort() {
  static std::atomic<bool> abort{false};
  return abort;
}

EventSink& QuietEvents() {
  static StreamEvents quiet(nullptr);
  // The sink is one static object, so setting the flag again on each call changes nothing.
  quiet.SetAbortFlag(&TableWorkAbort());
  return quiet;
}

std::optional<std::string> BuildCommand(std::string_view set, const TableFolder& folder) {
  std::string command = "tessarion-cli tables build ";
  command += set;
  // A folder found by the rule itself needs no option, as the same rule applies when the command
  // is run.
  if (folder.source != TableFolderSource::kGiven) return command;
  const std::optional<std::string> quoted = ShellQuoted(folder.path.string());
  if (!quoted) return std::nullopt;
  return command + " --tables " + *quoted;
}

std::string BuildAdvice(std::string_view set, const TableFolder& folder) {
  if (std::optional<std::string> command = BuildCommand(set, folder)) return *command;
  return "tessarion-cli tables build " + std::string(set) +
         " --tables DIR, DIR being the folder named above (its name holds characters that "
         "cannot be shown as they are)";
}

std::vector<UnusableTable> LoadTablesOf(TableSet& tables, HeuristicKind kind, bool abortNote) {
  std::vector<UnusableTable> found;
  for (TableId id : Heuristic(kind).Tables()) {
    for (int look = 0;; ++look) {
      const TableOutcome loaded = tables.Load(id, QuietEvents(), &TableWorkAbort());
      // Comes before the outcome is read, so that a load cut short by an interrupt is not taken
      // for a bad table.
      EndIfInterrupted(abortNote);
      if (loaded.Ok()) break;
      if (loaded.state == TableState::kOutOfMemory) {
        // Lack of memory says nothing about the file, so Inspect tells whether there is one.
        found.push_back(
            {id, "no memory", "no memory", tables.Inspect(id).state != TableState::kMissing});
        break;
      }
      // The file as it is now: the reason, unless it is in order now.
      const TableOutcome now = tables.Verify(id, QuietEvents(), &TableWorkAbort());
      EndIfInterrupted(abortNote);
      if (!now.Ok()) {
        found.push_back({id, std::string(TableStateName(now.state)), Describe(now),
                         now.state != TableState::kMissing});
        break;
      }
      // Gives up after the fourth load (look 0 to 3), so that a file replaced again and again
      // cannot keep the loop going.
      if (look == 3) {
        found.push_back({id, "replaced while it was read", "replaced while it was read", true});
        break;
      }
    }
  }
  return found;
}

bool PrepareTables(TableSet& tables, HeuristicKind kind) {
  // The solves to come are cut short by an interrupt meanwhile.
  const std::vector<UnusableTable> unusable = LoadTablesOf(tables, kind, true);
  if (unusable.empty()) return true;
  std::string what;
  std::size_t memory = 0;
  bool noMemory = false;
  for (const UnusableTable& t : unusable) {
    if (!what.empty()) what += ", ";
    what += std::string(Table(t.id).file) + " (" + t.word + ")";
    // Matches the word that LoadTablesOf writes; the two must change together.
    noMemory |= t.word == "no memory";
  }
  // Sums every table of the heuristic, not just the failed ones. The division below rounds up:
  // 1048577 bytes count as 2 MiB.
  for (TableId id : Heuristic(kind).Tables()) memory += Table(id).bytes;
  Error() << "the " << HeuristicName(kind) << " tables are not ready in "
          << DescribeFolder(tables.Folder()) << ": " << what << "\n";
  if (noMemory)
    std::cerr << "They need " << (memory + (1 << 20) - 1) / (1 << 20)
              << " MiB of memory, which this system does not give: building them cannot help.\n";
  else
    std::cerr << "Build them with: " << BuildAdvice(HeuristicName(kind), tables.Folder()) << '\n';
  return false;
}

}  // namespace tessarion::cli
