// Pattern-database benchmark: builds the tables of each heuristic from
// scratch, as the window does after its confirmation, and prints the build
// time, the time to save the files and the peak memory of each set.
//
//   table_bench [--set wd555|wd636|pdb78|all] [--threads N] [--keep DIR]
//
// Targets on a machine with two cores: the 5-5-5 set in at most 3 s, the
// 6-3-6 set in at most 5 s, the 7-8 pair in at most 2 minutes with at most
// 3 GB of memory. Each set runs in a process of its own, so that its peak
// memory is its own. The tables are built in a temporary folder that is
// removed afterwards, unless --keep names a folder to keep them in.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host.h"
#include "tables/indexing.h"
#include "tables/pattern_builder.h"
#include "tables/pattern_database.h"
#include "tables/table_memory.h"

using namespace tessarion;

namespace {

struct TableSet {
  const char* name;
  std::vector<TileGroup> groups;
  double targetSeconds;
};

const TableSet kSets[] = {
    {"wd555", {{1, 5}, {6, 10}, {11, 15}}, 3},
    {"wd636", {{1, 6}, {7, 9}, {10, 15}}, 5},
    {"pdb78", {{1, 7}, {8, 15}}, 120},
};

constexpr double kMemoryTargetGb = 3;

using Clock = std::chrono::steady_clock;

// Times the parts of a build from its log lines.
class TimingHost : public NullHost {
 public:
  void AppendLog(std::string_view line) override {
    const auto now = Clock::now();
    if (line.starts_with("generating table ")) buildStart = now;
    if (line.starts_with("saving file ")) {
      buildSeconds += std::chrono::duration<double>(now - buildStart).count();
      saveStart = now;
    }
    if (line == "done ") saveSeconds += std::chrono::duration<double>(now - saveStart).count();
    if (line.starts_with("depth: ")) ++levels;
    if (line == "FEHLER" || line.starts_with("Error") || line.starts_with("could not"))
      failures.emplace_back(line);
  }
  Clock::time_point buildStart, saveStart;
  double buildSeconds = 0, saveSeconds = 0;
  int levels = 0;
  std::vector<std::string> failures;
};

struct Result {
  double buildSeconds = 0;
  double saveSeconds = 0;
  int levels = 0;
  int failed = 0;
};

// Builds the set's tables in `folder`, with the tables allocated together as
// the start-up allocates them.
Result BuildSet(const TableSet& set, const std::filesystem::path& folder) {
  TimingHost host;
  SetHost(&host);
  SetTableFolder(folder);
  std::vector<std::pair<std::int8_t*, std::size_t>> tables;
  for (const TileGroup g : set.groups) {
    const auto bytes = static_cast<std::size_t>(GroupTableSize(g.Size()));
    tables.emplace_back(static_cast<std::int8_t*>(AllocateTableMemory(bytes)), bytes);
  }
  for (std::size_t i = 0; i < set.groups.size(); ++i) {
    const TileGroup g = set.groups[i];
    std::filesystem::remove(folder / TableFile(g.first, g.last));
    if (g.Size() >= 7)
      LoadOrBuildLargePatternDatabase(tables[i].first, g.first, g.last, false);
    else
      LoadOrBuildPatternDatabase(tables[i].first, g.first, g.last, false);
  }
  for (auto [table, bytes] : tables) ReleaseTableMemory(table, bytes);
  SetHost(nullptr);
  for (const std::string& f : host.failures)
    std::fprintf(stderr, "  %s: %s\n", set.name, f.c_str());
  return {host.buildSeconds, host.saveSeconds, host.levels, static_cast<int>(host.failures.size())};
}

int Usage() {
  std::fprintf(stderr,
               "usage: table_bench [--set wd555|wd636|pdb78|all] [--threads N] [--keep DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = "all";
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    if (a == "--set")
      which = v;
    else if (a == "--threads")
      SetPatternBuildThreads(std::atoi(v));
    else if (a == "--keep")
      keep = v;
    else
      return Usage();
  }

  const std::filesystem::path folder =
      keep.empty() ? std::filesystem::temp_directory_path() /
                         ("tessarion-table-bench-" + std::to_string(getpid()))
                   : std::filesystem::path(keep);
  std::filesystem::create_directories(folder);

  std::printf("%-6s %9s %8s %7s %10s   %s\n", "set", "build s", "save s", "levels", "peak MB",
              "target");
  bool anySet = false, allMet = true;
  for (const TableSet& set : kSets) {
    if (which != "all" && which != set.name) continue;
    anySet = true;
    int channel[2];
    if (pipe(channel) != 0) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const Result r = BuildSet(set, folder);
      if (write(channel[1], &r, sizeof r) != sizeof r) _exit(1);
      _exit(0);
    }
    close(channel[1]);
    Result r;
    const bool got = read(channel[0], &r, sizeof r) == sizeof r;
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || r.failed) {
      std::printf("%-6s failed\n", set.name);
      allMet = false;
      continue;
    }
    const double peakMb = double(usage.ru_maxrss) / 1024;  // kilobytes on Linux
    const bool met = r.buildSeconds <= set.targetSeconds && peakMb <= kMemoryTargetGb * 1024;
    allMet &= met;
    std::printf("%-6s %9.2f %8.2f %7d %10.0f   build <= %.0f s, peak <= %.0f GB%s\n", set.name,
                r.buildSeconds, r.saveSeconds, r.levels, peakMb, set.targetSeconds, kMemoryTargetGb,
                met ? "" : "  (missed)");
  }
  if (keep.empty()) std::filesystem::remove_all(folder);
  if (!anySet) return Usage();
  return allMet ? 0 : 1;
}
