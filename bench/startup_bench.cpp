// Start-up benchmark: what a run pays before and beside its searches, in
// whole processes, and the memory that processes using the 7-8 tables at
// once hold privately.
//
//   startup_bench --tables DIR [--cli PATH] [--runs N] [--batch N]
//
// In this process: the walking-distance table, and loading all eight tables
// shared (mapped from their files) and private (copied into memory of the
// process, as a system that maps the files in small pages makes the window
// and a batch do).
//
// With --cli (the tessarion-cli to time), in whole processes, the median of
// N runs (5 by default) under three conditions:
//   warm   the table files in the page cache;
//   freed  right after another process has touched and freed 600 MB, as a
//          browser or the previous command of a shell loop leaves memory;
//   cold   the table files dropped from the page cache first
//          (posix_fadvise, which needs no root; the files are read again
//          from the disk);
// for a one-off 7-8 solve of a random position (another one each run), the
// window's start-up (this program loading the tables as the window does,
// in a process of its own), and a batch of N random 7-8 positions (3000 by
// default) with --jobs 1 and --jobs 2. Then two batches at once, and the
// memory of each once both are searching: private (Private_Dirty +
// Private_Clean of /proc/PID/smaps_rollup) and shared (the table pages that
// both map).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_arguments.h"
#include "tessarion/tessarion.h"

using namespace tessarion;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Loads every table of the folder with the layout; milliseconds, or -1 when
// a table does not load.
double LoadAll(const std::filesystem::path& folder, TableLayout layout) {
  const auto start = Clock::now();
  TableSet tables{folder, layout};
  for (const TableInfo& t : kTables)
    if (!tables.Load(t.id).Ok()) return -1;
  return MillisecondsSince(start);
}

// What a run pays to trust its mapped tables: the look at every table
// before a result (their identity and whether anybody writes them), in
// microseconds per look at the eight; and the second check of the mapped
// bytes after a change of metadata alone (every file's mode set to what it
// is, which moves its change time), in ms.
void PrintRecheckCosts(const std::filesystem::path& folder) {
  TableSet tables{folder, TableLayout::kShared};
  for (const TableInfo& t : kTables)
    if (!tables.Load(t.id).Ok() || tables.LayoutOf(t.id) != TableLayout::kShared) {
      std::printf("looking at the tables again     (not mapped here)\n");
      return;
    }
  constexpr int kLooks = 10'000;
  auto start = Clock::now();
  for (int i = 0; i < kLooks; ++i)
    for (const TableInfo& t : kTables)
      if (!tables.Unchanged(t.id)) return;
  std::printf("looking at the 8 tables again   %8.2f us (before every result)\n",
              MillisecondsSince(start) * 1000 / kLooks);
  for (const TableInfo& t : kTables) {
    const std::filesystem::path file = folder / t.file;
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || chmod(file.c_str(), info.st_mode & 07777) != 0) {
      std::printf("checking them again             (the files' mode cannot be set here)\n");
      return;
    }
  }
  start = Clock::now();
  for (const TableInfo& t : kTables)
    if (!tables.Unchanged(t.id)) return;
  std::printf("checking them again after chmod %8.1f ms (once per change)\n",
              MillisecondsSince(start));
}

// Runs the command, its output to `output` (or /dev/null); the wall-clock
// milliseconds, or -1 when it failed.
double Run(const std::vector<std::string>& command, const std::string& output = "/dev/null") {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, 1);
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double ms = MillisecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Another process touches 600 MB and ends, as the condition "freed" asks.
void FreeMemoryElsewhere() {
  const pid_t child = fork();
  if (child == 0) {
    constexpr std::size_t kBytes = std::size_t{600} << 20;
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED) std::memset(block, 1, kBytes);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

// Drops the table files' pages from the page cache.
void DropTableFiles(const std::filesystem::path& folder) {
  for (const TableInfo& t : kTables) {
    const int fd = open((folder / std::string(t.file)).c_str(), O_RDONLY);
    if (fd < 0) continue;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
}

enum class Condition { kWarm, kFreed, kCold };
constexpr const char* kConditionNames[] = {"warm", "freed", "cold"};

void Prepare(Condition condition, const std::filesystem::path& folder) {
  if (condition == Condition::kFreed) FreeMemoryElsewhere();
  if (condition == Condition::kCold) DropTableFiles(folder);
}

// A process's memory from /proc/PID/smaps_rollup, kB: what it holds alone
// (Private_Dirty + Private_Clean) and what it shares with others.
struct Memory {
  long privateKb = 0;
  long sharedKb = 0;
};
Memory MemoryOf(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  Memory memory;
  while (std::getline(rollup, line)) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "Private_Dirty: %ld kB", &kb) == 1 ||
        std::sscanf(line.c_str(), "Private_Clean: %ld kB", &kb) == 1)
      memory.privateKb += kb;
    if (std::sscanf(line.c_str(), "Shared_Clean: %ld kB", &kb) == 1 ||
        std::sscanf(line.c_str(), "Shared_Dirty: %ld kB", &kb) == 1)
      memory.sharedKb += kb;
  }
  return memory;
}

// A file of `count` random positions.
std::string PositionsFile(std::size_t count, std::uint32_t seed) {
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("tessarion-startup-" + std::to_string(getpid()) + "-" + std::to_string(count) + ".txt"))
          .string();
  std::ofstream out(path);
  for (const Board& b : RandomPositions(count, seed, GoalOrientation::kLowerRight))
    out << FormatPosition(b) << '\n';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Arguments args(argc, argv, {"--tables", "--cli", "--runs", "--batch", "--window-start"},
                        "usage: startup_bench --tables DIR [--cli PATH] [--runs N] [--batch N]\n"
                        "       startup_bench --window-start DIR   (one start-up, for the timing)");
  if (args.Ok() && args.Has("--window-start"))
    // The window's start-up without its window: the walking-distance
    // table and every table file, laid out as the window lays them out.
    return LoadAll(args.Text("--window-start"), TableLayout::kAuto) < 0 ? 1 : 0;
  const std::string folder = args.Text("--tables");
  const std::string cli = args.Text("--cli");
  const int runs = static_cast<int>(args.Number("--runs", 5, 1));
  const auto batch = static_cast<std::size_t>(args.Number("--batch", 3000, 1));
  if (!args.Ok() || folder.empty()) return args.Usage();

  auto start = Clock::now();
  const TableSet none{TableFolder{}};
  Readout(HeuristicKind::kWalkingDistance, GoalBoard(GoalOrientation::kLowerRight),
          GoalOrientation::kLowerRight, none);
  std::printf("walking-distance table          %8.2f ms (built by the first read-out)\n",
              MillisecondsSince(start));
  std::printf("loading the 8 tables, shared    %8.1f ms\n", LoadAll(folder, TableLayout::kShared));
  std::printf("loading the 8 tables, private   %8.1f ms\n", LoadAll(folder, TableLayout::kPrivate));
  PrintRecheckCosts(folder);
  if (cli.empty()) return 0;

  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string positions = PositionsFile(batch, 1);
  std::uint32_t seed = 100;
  std::printf("\nwhole processes, median of %d runs:  %8s %8s %8s  ms\n", runs, "warm", "freed",
              "cold");
  struct Scenario {
    const char* name;
    std::vector<std::string> (*command)(const std::string& cli, const std::string& folder,
                                        const std::string& positions, std::uint32_t seed,
                                        const std::string& self);
  };
  const Scenario scenarios[] = {
      {"one-off 7-8 solve",
       [](const std::string& c, const std::string& f, const std::string&, std::uint32_t s,
          const std::string&) {
         return std::vector<std::string>{
             c,
             "solve",
             "--heuristic",
             "pdb78",
             "--tables",
             f,
             FormatPosition(RandomPositions(1, s, GoalOrientation::kLowerRight)[0])};
       }},
      {"window start-up (tables)",
       [](const std::string&, const std::string& f, const std::string&, std::uint32_t,
          const std::string& me) {
         return std::vector<std::string>{me, "--window-start", f};
       }},
      {"batch, --jobs 1",
       [](const std::string& c, const std::string& f, const std::string& p, std::uint32_t,
          const std::string&) {
         return std::vector<std::string>{
             c, "solve", "--json", "--heuristic", "pdb78", "--jobs", "1", "--tables", f, p};
       }},
      {"batch, --jobs 2",
       [](const std::string& c, const std::string& f, const std::string& p, std::uint32_t,
          const std::string&) {
         return std::vector<std::string>{
             c, "solve", "--json", "--heuristic", "pdb78", "--jobs", "2", "--tables", f, p};
       }},
  };
  for (const Scenario& scenario : scenarios) {
    std::printf("%-34s", scenario.name);
    for (const Condition condition : {Condition::kWarm, Condition::kFreed, Condition::kCold}) {
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) {
        // One run beforehand brings the files back after a cold run.
        if (condition != Condition::kCold)
          Run(scenario.command(cli, folder, positions, seed, self));
        Prepare(condition, folder);
        times.push_back(Run(scenario.command(cli, folder, positions, ++seed, self)));
      }
      std::printf(" %8.0f", Median(times));
      std::fflush(stdout);
    }
    std::printf("\n");
  }

  // Two batches at once: the private memory of each while both run.
  const std::vector<std::string> twice = {cli,      "solve", "--json",   "--heuristic", "pdb78",
                                          "--jobs", "1",     "--tables", folder,        positions};
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    if (child == 0) {
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, 1);
      std::vector<char*> childArgs;
      for (const std::string& a : twice) childArgs.push_back(const_cast<char*>(a.c_str()));
      childArgs.push_back(nullptr);
      execv(childArgs[0], childArgs.data());
      _exit(127);
    }
  }
  // Both have their tables once they are into their searches.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const Memory memory[2] = {MemoryOf(children[0]), MemoryOf(children[1])};
  for (pid_t child : children) waitpid(child, nullptr, 0);
  std::printf(
      "\ntwo 7-8 batches at once, 1.5 s in: private memory %ld MB and %ld MB, "
      "shared %ld MB and %ld MB\n",
      memory[0].privateKb / 1024, memory[1].privateKb / 1024, memory[0].sharedKb / 1024,
      memory[1].sharedKb / 1024);
  std::filesystem::remove(positions);
  return 0;
}
