#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "batch.h"
#include "commands.h"
#include "job.h"
#include "options.h"
#include "output.h"
#include "status_line.h"
#include "stream_events.h"
#include "table_setup.h"
#include "tessarion/tessarion.h"

namespace tessarion::cli {

namespace {

// How often a line of progress shows off a terminal: every 5 seconds, or
// every TESSARION_PROGRESS_INTERVAL milliseconds (1 to 3600000; another
// value is not taken), so that a test need not wait 5 seconds for one.
std::chrono::milliseconds ProgressInterval() {
  constexpr std::chrono::milliseconds kDefault = std::chrono::seconds(5);
  const char* text = std::getenv("TESSARION_PROGRESS_INTERVAL");
  if (!text) return kDefault;
  const std::string_view value(text);
  std::uint64_t ms = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (error != std::errc() || end != value.data() + value.size() || ms < 1 || ms > 3'600'000)
    return kDefault;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

}  // namespace

const CommandHelp kBenchHelp = {
    "bench", "tessarion-cli bench [OPTIONS]",
    "Usage: tessarion-cli bench [--count N] [--seed S] [--heuristic H] [--goal G]\n"
    "                           [--tables DIR] [--threads N] [--jobs N] [--verbose]\n"
    "\n"
    "Draws N random solvable positions (1000 by default, at most 1000000000) and\n"
    "solves each, as the window's hidden benchmark does, then prints the total\n"
    "search time in milliseconds. With --seed S (0 to 4294967295) the positions\n"
    "are the same from run to run and machine to machine: those of\n"
    "'tessarion-cli random --count N --seed S'. --threads N shares each long\n"
    "search among N threads, 1 to 64 (default: one per core). --jobs N solves N\n"
    "positions side by side, 1 to 256 (default 1), and adds the wall-clock time.\n"
    "--verbose prints every solve's log lines.\n"
    "\n"
    "Progress shows on standard error: on a status line when it is a terminal\n"
    "(first the reading of the tables), otherwise as a line every 5 seconds\n"
    "(every $TESSARION_PROGRESS_INTERVAL milliseconds when it is set).\n"
    "Standard output gets the result line only: \"N positions, NODES nodes, T ms\"\n"
    "(\"... T ms of search, W ms on J jobs\" with more than one job).\n"};

int BenchCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(
          args, {"--count", "--seed", "--heuristic", "--goal", "--tables", "--threads", "--jobs"},
          {"--verbose"}, kBenchHelp, parsed))
    return *done;
  if (!NoPositionalArguments(parsed, kBenchHelp)) return kExitUsage;
  std::uint64_t count = 1000;
  std::uint32_t seed = 0;
  GoalOrientation goal = GoalOrientation::kLowerRight;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  std::uint64_t jobs = 1;
  int threads = 0;
  if (!ThreadsOption(parsed, threads) || !NumberOption(parsed, "--count", 1, kMaxCount, count) ||
      !NumberOption(parsed, "--jobs", 1, kMaxJobs, jobs) || !SeedOption(parsed, seed) ||
      !GoalOption(parsed, goal) || !HeuristicOption(parsed, heuristic))
    return kExitUsage;

  // An interrupt cuts the solves short, even one that finds the output blocked.
  SetInterruptNote("aborted");
  TableSet tables{TableFolderInUse(parsed.Value("--tables"))};
  // Tables that are not in the page cache yet take seconds to read (the 7-8
  // pair up to a quarter of a minute): the status line says so meanwhile.
  if (!Heuristic(heuristic).Tables().empty())
    ShowStatusLine("reading the " + std::string(HeuristicName(heuristic)) + " tables in " +
                   DescribeFolder(tables.Folder()));
  const bool ready = PrepareTables(tables, heuristic);
  ClearStatusLine();
  if (!ready) return kExitFailure;
  PositionGenerator generator(seed, goal);
  const bool verbose = parsed.Has("--verbose");
  std::int64_t nanoseconds = 0;
  std::uint64_t nodes = 0;
  const BatchWriter writer{
      [&](const InputItem&, StreamEvents& events, std::ostream& log) {
        events.SetLog(verbose ? &log : nullptr);
      },
      [&](const InputItem&, const SolveResult& result, const std::string& log, std::ostream& out) {
        out << log;
        nanoseconds += result.nanoseconds;
        nodes += result.nodes;
      }};
  BatchRequest request;
  request.goal = goal;
  request.heuristic = heuristic;
  request.jobs = static_cast<int>(jobs);
  request.threads = threads;
  const auto start = std::chrono::steady_clock::now();
  // The positions are drawn in order from the seeded generator, whatever
  // the jobs: those of 'random --count N --seed S'.
  BatchInput input;
  input.total = static_cast<std::int64_t>(count);
  // A long benchmark prints nothing else until the end: a log sees it alive.
  input.progressLines = ProgressInterval();
  std::uint64_t drawn = 0;
  input.next = [&] {
    InputItem item;
    if (drawn == count) return item;
    item.kind = InputItem::Kind::kPosition;
    item.line = static_cast<std::int64_t>(++drawn);
    item.board = generator.Next();
    return item;
  };
  int jobsRun = 1;
  try {
    if (const int status = RunBatch(input, request, tables, OutputFormat::kLog, writer, &jobsRun);
        status != 0)
      return status;
  } catch (const std::exception& e) {
    Error() << e.what() << '\n';
    return kExitFailure;
  }
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::cout << count << " positions, " << nodes << " nodes, " << nanoseconds / 1'000'000 << " ms";
  // The jobs asked for, and fewer when the system refused their threads.
  if (jobs > 1) {
    std::cout << " of search, " << wall.count() << " ms on " << jobsRun
              << (jobsRun == 1 ? " job" : " jobs");
    if (static_cast<std::uint64_t>(jobsRun) < jobs) std::cout << " (" << jobs << " asked for)";
  }
  std::cout << '\n';
  return kExitOk;
}

}  // namespace tessarion::cli
