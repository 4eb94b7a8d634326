#include <csignal>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "options.h"
#include "stream_host.h"
#include "table_setup.h"

namespace tessarion::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  SearchState.AbortFlag.store(1, std::memory_order_relaxed);
}

constexpr const char* kSolveUsage =
    "Usage: tessarion-cli solve [--goal lower-right|upper-left]\n"
    "                           [--heuristic manhattan|wd|wd555|wd636|pdb78]\n"
    "                           [--all] [--json] [--tables DIR] [--threads N]\n"
    "                           [POSITION]\n"
    "\n"
    "Solves POSITION optimally, or each line of standard input in turn (blank\n"
    "lines and lines starting with # are skipped).\n"
    "\n"
    "  --goal G        lower-right (default) or upper-left: where the blank ends\n"
    "  --heuristic H   the lower bound of the search (default wd)\n"
    "  --all           report every optimal solution, not just the first\n"
    "  --json          one JSON object per position instead of the log lines\n"
    "  --tables DIR    folder of the pattern-database files (default: .)\n"
    "  --threads N     threads that share a long search (default: one per core);\n"
    "                  the results are the same for every N\n"
    "\n"
    "Exit status: 0 when every position was read, 1 when the tables of the\n"
    "heuristic are missing, 2 when a position or an option was bad, 130 when\n"
    "interrupted.\n";

struct SolveSettings {
  GoalOrientation goal = 1;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  bool all = false;
  bool json = false;
};

void WriteIntArray(std::ostream& out, const std::vector<int>& values) {
  out << '[';
  for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
  out << ']';
}

// Solves one position and prints its result. Returns false when interrupted.
bool SolveOne(const Board& board, const SolveSettings& settings, StreamHost& host) {
  std::ostringstream logLines;
  host.SetLog(settings.json ? nullptr : &std::cout);
  host.Select(settings.goal, settings.all ? 1 : 0);
  host.SetPosition(board);
  host.ClearSolutions();

  // The lines the window's log gets around a solve.
  host.AppendLog("");
  host.AppendLog(DashLine());
  const int rc = SolveBoard(board, settings.goal, settings.heuristic);
  if (SearchState.AbortFlag.load() != 0 || interrupted) {
    std::cout.flush();
    std::cerr << "aborted\n";
    return false;
  }
  const bool solvable = rc != -1;
  const bool withinCap = rc != kNoSolutionWithinCap;
  const int length = rc - 2 * (settings.all ? 1 : 0);
  const std::int64_t ms =
      solvable ? ElapsedMilliseconds(SearchState.StartTime, SearchState.StopTime) : 0;
  if (solvable) host.AppendLog(DashLine());

  if (!settings.json) {
    if (!solvable)
      std::cout << "unsolvable\n";
    else if (!withinCap)
      std::cout << "no solution within " << BoundCap() << " moves\n";
    else
      std::cout << "depth: " << length << "   nodes: " << SearchState.NodeCount << "   time: " << ms
                << " ms\n";
    std::cout.flush();
    return true;
  }

  std::vector<int> position(board.cells, board.cells + 16);
  std::cout << "{\"position\":";
  WriteIntArray(std::cout, position);
  std::cout << ",\"goal\":\"" << GoalName(settings.goal) << "\",\"heuristic\":\""
            << HeuristicName(settings.heuristic)
            << "\",\"solvable\":" << (solvable ? "true" : "false") << ",\"length\":";
  if (solvable && withinCap)
    std::cout << length;
  else
    std::cout << "null";
  std::cout << ",\"moves\":";
  const auto& solutions = host.Solutions();
  WriteIntArray(std::cout, solutions.empty() ? std::vector<int>{} : solutions.front());
  if (settings.all) {
    std::cout << ",\"solutions\":[";
    for (std::size_t i = 0; i < solutions.size(); ++i) {
      if (i) std::cout << ',';
      WriteIntArray(std::cout, solutions[i]);
    }
    std::cout << ']';
  }
  std::cout << ",\"nodes\":" << (solvable ? SearchState.NodeCount : 0) << ",\"time_ms\":" << ms
            << "}\n";
  std::cout.flush();
  return true;
}

}  // namespace

bool Interrupted() { return interrupted != 0; }

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

int SolveCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(args, {"--goal", "--heuristic", "--tables", "--threads"},
                      {"--all", "--json", "--help", "-h"}, parsed, error)) {
    std::cerr << "tessarion-cli solve: " << error << "\n\n" << kSolveUsage;
    return kExitUsage;
  }
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::cout << kSolveUsage;
    return kExitOk;
  }
  if (!ApplyThreadsOption(parsed, "solve")) return kExitUsage;
  SolveSettings settings;
  settings.all = parsed.Has("--all");
  settings.json = parsed.Has("--json");
  if (auto goal = parsed.Value("--goal")) {
    const auto g = GoalFromName(*goal);
    if (!g) {
      std::cerr << "tessarion-cli solve: --goal must be lower-right or upper-left, not '" << *goal
                << "'\n";
      return kExitUsage;
    }
    settings.goal = *g;
  }
  if (auto heuristic = parsed.Value("--heuristic")) {
    const auto h = HeuristicFromName(*heuristic);
    if (!h) {
      std::cerr << "tessarion-cli solve: --heuristic must be one of manhattan, wd, wd555, "
                   "wd636, pdb78, not '"
                << *heuristic << "'\n";
      return kExitUsage;
    }
    settings.heuristic = *h;
  }

  if (!PrepareTables("solve", settings.heuristic, parsed.Value("--tables").value_or(".")))
    return kExitFailure;
  StreamHost host(&std::cout);
  SetHost(&host);
  bool anyBad = false;
  try {
    if (!parsed.positional.empty()) {
      std::string text;
      for (const std::string& p : parsed.positional) text += p + ' ';
      const ParsedPosition position = ParsePosition(text);
      if (!position.board) {
        std::cerr << "tessarion-cli solve: bad position '" << text.substr(0, text.size() - 1)
                  << "': " << position.error << '\n';
        return kExitUsage;
      }
      if (!SolveOne(*position.board, settings, host)) return kExitInterrupted;
      return kExitOk;
    }
    std::string line;
    int lineNumber = 0;
    while (!interrupted && std::getline(std::cin, line)) {
      ++lineNumber;
      const auto first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      const ParsedPosition position = ParsePosition(line);
      if (!position.board) {
        std::cerr << "tessarion-cli solve: line " << lineNumber << ": " << position.error << '\n';
        anyBad = true;
        continue;
      }
      if (!SolveOne(*position.board, settings, host)) return kExitInterrupted;
    }
  } catch (const std::exception& e) {
    std::cerr << "tessarion-cli solve: " << e.what() << '\n';
    return kExitFailure;
  }
  if (interrupted) {
    std::cerr << "aborted\n";
    return kExitInterrupted;
  }
  return anyBad ? kExitUsage : kExitOk;
}

}  // namespace tessarion::cli
