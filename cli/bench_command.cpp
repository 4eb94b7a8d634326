#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "status_line.h"
#include "stream_host.h"
#include "table_setup.h"

namespace tessarion::cli {

const char* const kBenchUsage =
    "Usage: tessarion-cli bench [--count N] [--seed S] [--heuristic H] [--goal G]\n"
    "                           [--tables DIR] [--threads N] [--verbose]\n"
    "\n"
    "Draws N random solvable positions (1000 by default, at most 1000000000) and\n"
    "solves each, as the window's hidden benchmark does, then prints the total\n"
    "search time in milliseconds. With --seed S (0 to 4294967295) the positions\n"
    "are the same from run to run and machine to machine: those of\n"
    "'tessarion-cli random --count N --seed S'. --threads N shares each long\n"
    "search among N threads, 1 to 64 (default: one per core). --verbose prints\n"
    "every solve's log lines.\n";

int BenchCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(
          args, {"--count", "--seed", "--heuristic", "--goal", "--tables", "--threads"},
          {"--verbose"}, kBenchUsage, parsed))
    return *done;
  if (!parsed.positional.empty()) {
    Error() << "unexpected argument '" << Printable(parsed.positional.front()) << "'\n\n"
            << kBenchUsage;
    return kExitUsage;
  }
  std::uint64_t count = 1000;
  auto seed = static_cast<std::uint64_t>(
                  std::chrono::system_clock::to_time_t(std::chrono::system_clock::now())) &
              0xFFFFFFFFu;
  GoalOrientation goal = 1;
  HeuristicKind heuristic = kWalkingDistance;
  if (!ApplyThreadsOption(parsed) || !NumberOption(parsed, "--count", 1, kMaxCount, count) ||
      !NumberOption(parsed, "--seed", 0, 0xFFFFFFFFu, seed) || !GoalOption(parsed, goal) ||
      !HeuristicOption(parsed, heuristic))
    return kExitUsage;

  if (!PrepareTables(heuristic, ChooseTableFolder(parsed.Value("--tables")))) return kExitFailure;
  StreamHost host(parsed.Has("--verbose") ? &std::cout : nullptr);
  host.Select(goal, 0);
  SetHost(&host);
  WatchAbortFlag(0, &SearchState.AbortFlag);
  SeedRandom(static_cast<std::uint32_t>(seed));
  std::int64_t total = 0;
  std::uint64_t nodes = 0;
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      Board board{};
      RandomBoard(board, goal);
      host.SetPosition(board);
      SolveBoard(board, goal, heuristic);
      if (SearchState.AbortFlag.load() != 0) {
        FlushOutput();
        ClearStatusLine();
        std::cerr << "aborted\n";
        ExitInterrupted();
      }
      total += SearchState.StopTime - SearchState.StartTime;
      nodes += SearchState.NodeCount;
    }
  } catch (const std::exception& e) {
    Error() << e.what() << '\n';
    return kExitFailure;
  }
  std::cout << count << " positions, " << nodes << " nodes, "
            << total * 1000 / PerformanceFrequency() << " ms\n";
  return kExitOk;
}

}  // namespace tessarion::cli
