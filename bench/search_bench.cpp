// Search benchmark: solves a fixed set of positions and prints, per position,
// the length, the nodes and the time, then the totals and the node-count
// signature. A change to a search must keep the signature of every set.
//
//   search_bench [--set manhattan|wd|random|hard|korf] [--heuristic H] [--count N]
//                [--seed S] [--tables DIR] [--threads T] [--layout shared|private|auto]
//
// The manhattan set takes the Manhattan search 10 to 30 seconds; the wd set
// takes the walking-distance search about as long (--count N takes the first
// N of either); random draws N positions
// (100 by default) from the seeded generator; hard holds the two 80-move
// positions and the 20 longest of 2000 random ones, and checks every length
// (the pattern databases finish it in seconds to minutes; --count N takes
// the first N); korf holds Korf's 100 positions, the set the literature
// measures its searches on, and checks every length (--count N takes the
// first N: the Manhattan distance with linear conflicts takes minutes for
// all of them, the Manhattan distance alone hours). --threads 1 measures one
// core (the default uses every core for the big iterations). --layout
// chooses where the tables live (see TableLayout; auto by default, as a
// batch of the tool has them).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "catalogue_names.h"
#include "tessarion/tessarion.h"

using namespace tessarion;

namespace {

// Positions in reading order, 0 = blank, goal with the blank lower right.
const char* const kManhattanSet[] = {
#include "manhattan_set.inc"
};
const char* const kWalkingDistanceSet[] = {
#include "walking_distance_set.inc"
};
// Positions with their goal and optimal length.
struct KnownPosition {
  const char* text;
  int goal;  // 0 upper left, 1 lower right
  int length;
};
const KnownPosition kHardSet[] = {
#include "hard_set.inc"
};
const KnownPosition kKorfSet[] = {
#include "korf_set.inc"
};

}  // namespace

int main(int argc, char** argv) {
  bench::Arguments args(
      argc, argv,
      {"--set", "--heuristic", "--count", "--seed", "--tables", "--threads", "--layout"},
      "usage: search_bench [--set manhattan|wd|random|hard|korf] [--heuristic " +
          bench::HeuristicNames() +
          "] [--count N] [--seed S] [--tables DIR] [--threads T] "
          "[--layout shared|private|auto]");
  const std::string set = args.Text("--set", "manhattan");
  const std::string heuristicName =
      args.Text("--heuristic", set == "manhattan" ? "manhattan" : "wd");
  const int count = static_cast<int>(args.Number("--count", 100, 1));
  const auto seed = static_cast<unsigned>(args.Number("--seed", 2026));
  const std::string tables = args.Text("--tables", ".");
  const int threads = static_cast<int>(args.Number("--threads", 0));
  const std::string layoutName = args.Text("--layout", "auto");
  const auto found = HeuristicFromName(heuristicName);
  if (!args.Ok() || !found ||
      (layoutName != "shared" && layoutName != "private" && layoutName != "auto"))
    return args.Usage();
  const HeuristicKind kind = *found;
  const TableLayout layout = layoutName == "shared"    ? TableLayout::kShared
                             : layoutName == "private" ? TableLayout::kPrivate
                                                       : TableLayout::kAuto;

  // Positions with their goal and, where known, their optimal length.
  struct Position {
    Board board;
    GoalOrientation goal = GoalOrientation::kLowerRight;
    int length = -1;
  };
  std::vector<Position> positions;
  if (set == "manhattan" || set == "wd") {
    // The whole set unless --count asks for fewer.
    const auto addAll = [&](const auto& list) {
      for (const char* text : list)
        if (static_cast<int>(positions.size()) < count)
          positions.push_back({*ParsePosition(text).board});
    };
    if (set == "manhattan")
      addAll(kManhattanSet);
    else
      addAll(kWalkingDistanceSet);
  } else if (set == "random") {
    for (const Board& b :
         RandomPositions(static_cast<std::size_t>(count), seed, GoalOrientation::kLowerRight))
      positions.push_back({b});
  } else if (set == "hard" || set == "korf") {
    // The whole set unless --count asks for fewer (22 and 100 positions).
    for (const KnownPosition& k : set == "hard" ? std::span<const KnownPosition>(kHardSet)
                                                : std::span<const KnownPosition>(kKorfSet)) {
      if (static_cast<int>(positions.size()) >= count) break;
      positions.push_back(
          {*ParsePosition(k.text).board, static_cast<GoalOrientation>(k.goal), k.length});
    }
  } else {
    return args.Usage();
  }

  TableSet tableSet{std::filesystem::path(tables), layout};
  for (const TableOutcome& outcome : tableSet.Load(Heuristic(kind).Tables()))
    if (!outcome.Ok()) {
      std::fprintf(stderr, "table %s: %s %s\n", Table(outcome.table).file.data(),
                   TableStateName(outcome.state).data(), outcome.message.c_str());
      return 1;
    }

  std::uint64_t totalNodes = 0;
  std::int64_t totalTicks = 0, worstTicks = 0;
  std::printf("%-40s %6s %14s %10s\n", "position", "length", "nodes", "ms");
  int wrong = 0;
  for (const auto& [b, goal, expected] : positions) {
    SolveRequest request;
    request.board = b;
    request.goal = goal;
    request.heuristic = kind;
    request.threads = threads;
    const SolveResult result = Solve(request, tableSet);
    const int length = result.length;
    if (expected >= 0 && length != expected) {
      std::fprintf(stderr, "%s: length %d, not %d\n", FormatPosition(b).c_str(), length, expected);
      ++wrong;
    }
    const std::int64_t ticks = result.nanoseconds;
    totalNodes += result.nodes;
    totalTicks += ticks;
    worstTicks = std::max(worstTicks, ticks);
    std::printf("%-40s %6d %14llu %10.3f\n", FormatPosition(b).c_str(), length,
                static_cast<unsigned long long>(result.nodes), double(ticks) / 1e6);
  }
  const double seconds = double(totalTicks) / 1e9;
  std::printf("\nset %s, heuristic %s, %zu positions, %s\n", set.c_str(), heuristicName.c_str(),
              positions.size(),
              threads > 0 ? ("at most " + std::to_string(threads) + " threads a search").c_str()
                          : "every core");
  std::printf("total nodes      %llu\n", static_cast<unsigned long long>(totalNodes));
  std::printf("total seconds    %.3f\n", seconds);
  std::printf("mean ms          %.3f\n", seconds * 1000.0 / double(positions.size()));
  std::printf("largest ms       %.3f\n", double(worstTicks) / 1e6);
  std::printf("nodes per second %.1f million\n", double(totalNodes) / seconds / 1e6);
  std::printf("signature        %llu\n", static_cast<unsigned long long>(totalNodes));
  return wrong == 0 ? 0 : 1;
}
