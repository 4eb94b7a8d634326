// Start-up benchmark: the time the first walking-distance read-out takes
// (it builds the table), and the time a table set takes to load every table
// file of a folder (run it twice: the second run finds the files in the page
// cache).
//
//   startup_bench [--tables DIR]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tessarion/tessarion.h"

using namespace tessarion;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = ".";
  if (argc == 3 && std::string(argv[1]) == "--tables") {
    folder = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: startup_bench [--tables DIR]\n");
    return 2;
  }

  auto start = std::chrono::steady_clock::now();
  const TableSet none{TableFolder{}};
  Readout(HeuristicKind::kWalkingDistance, GoalBoard(GoalOrientation::kLowerRight),
          GoalOrientation::kLowerRight, none);
  std::printf("walking-distance table   %.2f ms (built by the first read-out)\n",
              MillisecondsSince(start));

  // Every table file of the folder.
  TableSet tables{std::filesystem::path(folder)};
  start = std::chrono::steady_clock::now();
  int loaded = 0;
  for (const TableInfo& t : kTables) loaded += tables.Load(t.id).Ok();
  std::printf("loading the tables       %.1f ms (%d of %zu tables loaded from %s)\n",
              MillisecondsSince(start), loaded, kTables.size(), folder.c_str());
  return 0;
}
