#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "options.h"
#include "stream_host.h"
#include "table_setup.h"

namespace tessarion::cli {

namespace {

constexpr const char* kBenchUsage =
    "Usage: tessarion-cli bench [--count N] [--seed S] [--heuristic H] [--goal G]\n"
    "                           [--tables DIR] [--threads N] [--verbose]\n"
    "\n"
    "Draws N random solvable positions (1000 by default) and solves each, as the\n"
    "window's hidden benchmark does, then prints the total search time in\n"
    "milliseconds. With --seed the positions are the same from run to run.\n"
    "--threads N shares each long search among N threads (default: one per\n"
    "core). --verbose prints every solve's log lines.\n";

}  // namespace

int BenchCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  std::string error;
  if (!ParseArguments(args, {"--count", "--seed", "--heuristic", "--goal", "--tables", "--threads"},
                      {"--verbose", "--help", "-h"}, parsed, error) ||
      !parsed.positional.empty()) {
    if (error.empty()) error = "unexpected argument '" + parsed.positional.front() + "'";
    std::cerr << "tessarion-cli bench: " << error << "\n\n" << kBenchUsage;
    return kExitUsage;
  }
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::cout << kBenchUsage;
    return kExitOk;
  }
  if (!ApplyThreadsOption(parsed, "bench")) return kExitUsage;
  std::uint64_t count = 1000;
  if (auto v = parsed.Value("--count"); v && !ParseNumber(*v, count)) {
    std::cerr << "tessarion-cli bench: --count needs a whole number, not '" << *v << "'\n";
    return kExitUsage;
  }
  std::uint64_t seed = static_cast<std::uint64_t>(
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  if (auto v = parsed.Value("--seed"); v && !ParseNumber(*v, seed)) {
    std::cerr << "tessarion-cli bench: --seed needs a whole number, not '" << *v << "'\n";
    return kExitUsage;
  }
  GoalOrientation goal = 1;
  if (auto v = parsed.Value("--goal")) {
    const auto g = GoalFromName(*v);
    if (!g) {
      std::cerr << "tessarion-cli bench: --goal must be lower-right or upper-left\n";
      return kExitUsage;
    }
    goal = *g;
  }
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  if (auto v = parsed.Value("--heuristic")) {
    const auto h = HeuristicFromName(*v);
    if (!h) {
      std::cerr << "tessarion-cli bench: unknown heuristic '" << *v << "'\n";
      return kExitUsage;
    }
    heuristic = *h;
  }

  if (!PrepareTables("bench", heuristic, parsed.Value("--tables").value_or(".")))
    return kExitFailure;
  StreamHost host(parsed.Has("--verbose") ? &std::cout : nullptr);
  host.Select(goal, 0);
  SetHost(&host);
  SeedRandom(static_cast<std::uint32_t>(seed));
  std::int64_t total = 0;
  std::uint64_t nodes = 0;
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      Board board{};
      RandomBoard(board, goal);
      host.SetPosition(board);
      SolveBoard(board, goal, heuristic);
      if (Interrupted()) {
        std::cerr << "aborted\n";
        return kExitInterrupted;
      }
      total += SearchState.StopTime - SearchState.StartTime;
      nodes += SearchState.NodeCount;
    }
  } catch (const std::exception& e) {
    std::cerr << "tessarion-cli bench: " << e.what() << '\n';
    return kExitFailure;
  }
  std::cout << count << " positions, " << nodes << " nodes, "
            << total * 1000 / PerformanceFrequency() << " ms\n";
  return kExitOk;
}

}  // namespace tessarion::cli
