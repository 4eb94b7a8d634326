#include <algorithm>
#include <iostream>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "options.h"

namespace tessarion::cli {

namespace {

constexpr const char* kReadoutUsage =
    "Usage: tessarion-cli readout [--goal lower-right|upper-left] [--json] [--tables DIR]\n"
    "                             [POSITION]\n"
    "\n"
    "Prints the five lower bounds of POSITION (or of each line of standard input)\n"
    "as the window shows them beside its list of heuristics: the two pattern-\n"
    "database values that go with the walking distance are at least the walking\n"
    "distance; -1 where the tables are not in DIR (default: .).\n";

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

void Print(const Board& board, GoalOrientation goal, bool json) {
  const Readouts r = ReadAll(board, goal);
  if (json) {
    std::cout << "{\"position\":[";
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
  std::string error;
  if (!ParseArguments(args, {"--goal", "--tables"}, {"--json", "--help", "-h"}, parsed, error)) {
    std::cerr << "tessarion-cli readout: " << error << "\n\n" << kReadoutUsage;
    return kExitUsage;
  }
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::cout << kReadoutUsage;
    return kExitOk;
  }
  GoalOrientation goal = 1;
  if (auto v = parsed.Value("--goal")) {
    const auto g = GoalFromName(*v);
    if (!g) {
      std::cerr << "tessarion-cli readout: --goal must be lower-right or upper-left, not '" << *v
                << "'\n";
      return kExitUsage;
    }
    goal = *g;
  }
  const bool json = parsed.Has("--json");

  // Every table that is on disk, quietly.
  SetTableFolder(parsed.Value("--tables").value_or("."));
  NullHost quiet;
  SetHost(&quiet);
  InitialiseTablesWithoutLoading();
  for (const HeuristicInfo& h : PatternHeuristics()) LoadTablesOf(h.kind);

  if (!parsed.positional.empty()) {
    std::string text;
    for (const std::string& p : parsed.positional) text += p + ' ';
    const ParsedPosition position = ParsePosition(text);
    if (!position.board) {
      std::cerr << "tessarion-cli readout: bad position '" << text.substr(0, text.size() - 1)
                << "': " << position.error << '\n';
      return kExitUsage;
    }
    Print(*position.board, goal, json);
    return kExitOk;
  }
  bool anyBad = false;
  std::string line;
  for (int lineNumber = 1; std::getline(std::cin, line); ++lineNumber) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const ParsedPosition position = ParsePosition(line);
    if (!position.board) {
      std::cerr << "tessarion-cli readout: line " << lineNumber << ": " << position.error << '\n';
      anyBad = true;
      continue;
    }
    Print(*position.board, goal, json);
  }
  return anyBad ? kExitUsage : kExitOk;
}

}  // namespace tessarion::cli
