// Start-up benchmark: the time to build the walking-distance table, and the
// time the start-up takes to allocate every table and load the table files of
// a folder (run it twice: the second run finds the files in the page cache).
//
//   startup_bench [--tables DIR]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Pruntables.h"
#include "tables/walking_distance.h"

using namespace tessarion;

int main(int argc, char** argv) {
  std::string folder = ".";
  if (argc == 3 && std::string(argv[1]) == "--tables") {
    folder = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: startup_bench [--tables DIR]\n");
    return 2;
  }

  // The walking-distance table, built anew as at every start.
  static std::int8_t distances[kWalkingDistanceStates];
  std::vector<double> buildMs;
  for (int i = 0; i < 25; ++i) {
    const std::int64_t start = PerformanceCounter();
    BuildColumnCodeTables();
    BuildWalkingDistanceTable(distances);
    buildMs.push_back(double(PerformanceCounter() - start) * 1000.0 /
                      double(PerformanceFrequency()));
  }
  std::sort(buildMs.begin(), buildMs.end());
  std::printf("walking-distance table   %.2f ms (median of %zu builds, fastest %.2f ms)\n",
              buildMs[buildMs.size() / 2], buildMs.size(), buildMs.front());

  // The whole start-up with the files of the folder.
  SetTableFolder(folder);
  const std::int64_t start = PerformanceCounter();
  InitialiseTables();
  const double startupMs =
      double(PerformanceCounter() - start) * 1000.0 / double(PerformanceFrequency());
  int loaded = 0;
  for (int id = 0; id < kTableCount; ++id) loaded += TableLoaded(static_cast<TableId>(id));
  std::printf("start-up                 %.1f ms (%d of 8 tables loaded from %s)\n", startupMs,
              loaded, folder.c_str());
  return 0;
}
