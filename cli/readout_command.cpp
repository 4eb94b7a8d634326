#include <algorithm>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "position_input.h"
#include "table_folder.h"
#include "table_setup.h"
#include "tessarion/table_entries.h"
#include "tessarion/tessarion.h"

namespace tessarion::cli {

const CommandHelp kReadoutHelp = {
    "readout", "tessarion-cli readout [OPTIONS] [POSITION | FILE | -]",
    "Usage: tessarion-cli readout [--goal lower-right|upper-left] [--json] [--tables DIR]\n"
    "                             [POSITION | FILE | -]\n"
    "\n"
    "Prints the lower bound of each heuristic for POSITION (or for each line of\n"
    "FILE or of standard input), a line each: the heuristic's name and the\n"
    "least number of moves its search starts from; -1 where its tables are not\n"
    "all in the table folder (see 'tessarion-cli help tables') or cannot be\n"
    "used. A table file that is there but cannot be used (damaged, of the wrong\n"
    "size, unreadable, or no memory for it) is named on standard error.\n"
    "\n"
    "  --json   one JSON object per position; in a batch each starts with its\n"
    "           \"line\", and a bad line gives {\"line\":N,\"error\":\"...\"}.\n"
    "           \"unusable\" tells, for each heuristic whose tables are not all in\n"
    "           use, which are not and why.\n"
    "\n"
    "Exit status: 0, 1 when a table file in the folder cannot be used or the\n"
    "input or output failed, 2 when a position or an option was bad, 128 + the\n"
    "signal number when interrupted.\n"};

namespace {

// The tables of each pattern-database heuristic that are not in use.
using Unusable = std::vector<std::pair<const HeuristicInfo*, std::vector<UnusableTable>>>;

// Loads every table that is there. Each table gets its memory first, so
// that a system without the memory for one is told before its file is read.
Unusable LoadAvailableTables(TableSet& tables) {
  for (const TableInfo& t : kTables) {
    try {
      ReserveTableEntries(tables, t.id);
    } catch (const std::bad_alloc&) {
      // Said as "no memory" when the heuristic's tables are looked at.
    }
  }
  Unusable unusable;
  for (const HeuristicInfo& h : kHeuristics)
    if (std::vector<UnusableTable> missing = LoadTablesOf(tables, h.kind, false); !missing.empty())
      unusable.emplace_back(&h, std::move(missing));
  return unusable;
}

// The JSON members that tell which tables each heuristic lacks and why:
// "wd555":"p610 damaged (entry 5 holds 0)".
std::string JsonMembers(const Unusable& unusable) {
  std::string members;
  for (const auto& [h, tables] : unusable) {
    std::string why;
    for (const UnusableTable& t : tables) {
      if (!why.empty()) why += ", ";
      why += std::string(Table(t.id).file) + " " + t.detail;
    }
    if (!members.empty()) members += ',';
    members += JsonString(h->name) + ":" + JsonString(why);
  }
  return members;
}

// Tells the user of every table that is meant to be used and cannot be;
// true when there is one.
bool ReportFaults(const Unusable& unusable, const TableFolder& folder) {
  std::vector<TableId> told;
  for (const auto& [h, tables] : unusable) {
    for (const UnusableTable& t : tables) {
      if (!t.fault || std::find(told.begin(), told.end(), t.id) != told.end()) continue;
      told.push_back(t.id);
      Error() << "table " << Table(t.id).file << " in " << DescribeFolder(folder)
              << " cannot be used: " << t.detail << '\n';
    }
  }
  return !told.empty();
}

// The read-outs, in the order of the catalogue.
std::string Readouts(const Board& board, std::int64_t line, GoalOrientation goal, bool json,
                     const std::string& unusable, const TableSet& tables) {
  std::ostringstream out;
  if (json) {
    out << '{';
    if (line > 0) out << "\"line\":" << line << ',';
    out << "\"position\":[";
    for (int c = 0; c < 16; ++c) out << (c ? "," : "") << int(board[c]);
    out << "],\"goal\":\"" << GoalName(goal) << '"';
    for (const HeuristicInfo& h : kHeuristics)
      out << ",\"" << h.name << "\":" << Readout(h.kind, board, goal, tables);
    if (!unusable.empty()) out << ",\"unusable\":{" << unusable << '}';
    out << "}\n";
    return std::move(out).str();
  }
  constexpr std::size_t kColumn = 11;
  for (const HeuristicInfo& h : kHeuristics)
    out << h.name << std::string(kColumn - std::min(kColumn - 1, h.name.size()), ' ')
        << Readout(h.kind, board, goal, tables) << '\n';
  return std::move(out).str();
}

// Prints the read-outs once the tables they came from are known to be the
// ones checked; a table whose bytes changed ends the run before them.
void Print(const Board& board, std::int64_t line, GoalOrientation goal, bool json,
           const std::string& unusable, const TableSet& tables) {
  const std::string text = Readouts(board, line, goal, json, unusable, tables);
  for (const TableInfo& t : kTables) {
    if (!tables.Loaded(t.id) || tables.Unchanged(t.id)) continue;
    auto& error = Error();
    if (line > 0) error << "line " << line << ": ";
    error << "table file " << Printable((tables.Folder().path / t.file).string())
          << " changed while it was read; nothing more is read out\n";
    ExitNow(kExitFailure);
  }
  std::cout << text;
}

}  // namespace

int ReadoutCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--goal", "--tables"}, {"--json"}, kReadoutHelp, parsed))
    return *done;
  GoalOrientation goal = GoalOrientation::kLowerRight;
  if (!GoalOption(parsed, goal)) return kExitUsage;
  const bool json = parsed.Has("--json");
  PositionInput input;
  if (const int status = OpenPositionInput(parsed.positional, input); status != kExitOk)
    return status;

  // Read-outs of single positions map the tables; a batch may keep them.
  TableSet tables{TableFolderInUse(parsed.Value("--tables")),
                  input.single ? TableLayout::kShared : TableLayout::kAuto};
  const Unusable found = LoadAvailableTables(tables);
  const bool tableFault = ReportFaults(found, tables.Folder());
  const std::string unusable = json ? JsonMembers(found) : "";
  if (input.single) {
    Print(*input.single, 0, goal, json, unusable, tables);
    return tableFault ? kExitFailure : kExitOk;
  }
  const OutputFormat format = json ? OutputFormat::kJson : OutputFormat::kLog;
  const int status = ForEachPosition(*input.reader, format, [&](const InputItem& item) {
    Print(item.board, item.line, goal, json, unusable, tables);
    return true;
  });
  if (status == kInterruptedBatch) ExitInterrupted();
  return tableFault ? kExitFailure : status;
}

}  // namespace tessarion::cli
