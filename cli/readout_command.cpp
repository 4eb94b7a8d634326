#include <algorithm>
#include <iostream>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "position_input.h"
#include "table_setup.h"

namespace tessarion::cli {

const char* const kReadoutUsage =
    "Usage: tessarion-cli readout [--goal lower-right|upper-left] [--json] [--tables DIR]\n"
    "                             [POSITION | FILE | -]\n"
    "\n"
    "Prints the five lower bounds of POSITION (or of each line of FILE or of\n"
    "standard input) as the window shows them beside its list of heuristics:\n"
    "the two pattern-database values that go with the walking distance are at\n"
    "least the walking distance; -1 where the tables are not in the table folder\n"
    "(see 'tessarion-cli help tables').\n"
    "\n"
    "  --json   one JSON object per position; in a batch each starts with its\n"
    "           \"line\", and a bad line gives {\"line\":N,\"error\":\"...\"}\n"
    "\n"
    "Exit status: 0, 1 when the input or output failed, 2 when a position or an\n"
    "option was bad, 128 + the signal number when interrupted.\n";

namespace {

// The five values of the window's read-out fields, in the order of its list.
void Print(const Board& board, std::int64_t line, GoalOrientation goal, bool json) {
  if (json) {
    std::cout << '{';
    if (line > 0) std::cout << "\"line\":" << line << ',';
    std::cout << "\"position\":[";
    for (int c = 0; c < 16; ++c) std::cout << (c ? "," : "") << int(board[c]);
    std::cout << "],\"goal\":\"" << GoalName(goal) << '"';
    for (const HeuristicInfo& h : kHeuristics)
      std::cout << ",\"" << h.name << "\":" << Readout(h.kind, board, goal);
    std::cout << "}\n";
    return;
  }
  for (const HeuristicInfo& h : kHeuristics) {
    constexpr std::size_t kColumn = 26;
    std::cout << h.label << std::string(kColumn - std::min(kColumn - 1, h.label.size()), ' ')
              << Readout(h.kind, board, goal) << '\n';
  }
}

}  // namespace

int ReadoutCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--goal", "--tables"}, {"--json"}, kReadoutUsage, parsed))
    return *done;
  GoalOrientation goal = 1;
  if (!GoalOption(parsed, goal)) return kExitUsage;
  const bool json = parsed.Has("--json");
  PositionInput input;
  if (const int status = OpenPositionInput(parsed.positional, input); status != kExitOk)
    return status;

  LoadAvailableTables(TableFolderInUse(parsed.Value("--tables")));
  if (input.single) {
    Print(*input.single, 0, goal, json);
    return kExitOk;
  }
  const int status = ForEachPosition(*input.reader, json, [&](const InputItem& item) {
    Print(item.board, item.line, goal, json);
    return true;
  });
  if (status == kInterruptedBatch) ExitInterrupted();
  return status;
}

}  // namespace tessarion::cli
