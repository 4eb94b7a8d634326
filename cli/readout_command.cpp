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

struct Readouts {
  int manhattan, wd, wd555, wd636, pdb78;
};

Readouts ReadAll(const Board& board, GoalOrientation goal) {
  Readouts r{};
  r.manhattan = ManhattanReadout(board, goal);
  r.wd = WalkingDistanceReadout(board, goal);
  // The window's rule: a pattern-database value beside the walking distance
  // shows the larger of the two, unless the tables are not there.
  const auto withWd = [&](int p) { return p == -1 ? -1 : std::max(p, r.wd); };
  r.wd555 = withWd(Pdb555Readout(board, goal));
  r.wd636 = withWd(Pdb636Readout(board, goal));
  r.pdb78 = Pdb78Readout(board, goal);
  return r;
}

void Print(const Board& board, std::int64_t line, GoalOrientation goal, bool json) {
  const Readouts r = ReadAll(board, goal);
  if (json) {
    std::cout << '{';
    if (line > 0) std::cout << "\"line\":" << line << ',';
    std::cout << "\"position\":[";
    for (int c = 0; c < 16; ++c) std::cout << (c ? "," : "") << int(board[c]);
    std::cout << "],\"goal\":\"" << GoalName(goal) << "\",\"manhattan\":" << r.manhattan
              << ",\"wd\":" << r.wd << ",\"wd555\":" << r.wd555 << ",\"wd636\":" << r.wd636
              << ",\"pdb78\":" << r.pdb78 << "}\n";
    return;
  }
  std::cout << "Manhattan Distance        " << r.manhattan << '\n'
            << "Walking Distance (WD)     " << r.wd << '\n'
            << "WD+555 Pattern Database   " << r.wd555 << '\n'
            << "WD+636 Pattern Database   " << r.wd636 << '\n'
            << "78 Pattern Database       " << r.pdb78 << '\n';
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

  LoadAvailableTables(ChooseTableFolder(parsed.Value("--tables")));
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
