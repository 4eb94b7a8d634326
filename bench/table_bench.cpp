// Pattern-database benchmark: builds the tables of each heuristic from
// scratch, as the window does after its confirmation, and prints the build
// time, the time to save the files and the peak memory of each set.
//
//   table_bench [--set SET] [--keep DIR]
//
// SET is a heuristic that reads tables (its name in the catalogue) or all,
// the default.
//
// Targets on a machine with two cores: the 5-5-5 set in at most 3 s, the
// 6-3-6 set in at most 5 s, the 7-8 pair in at most 45 s; each with at most
// 1.2 GB of memory at its peak (the whole process, the tables included).
// Each set runs in a process of its own, so that its peak memory is its own.
// The tables are built in a temporary folder that is removed afterwards,
// unless --keep names a folder to keep them in.
//
// Compiled with emscripten for Node.js (-sENVIRONMENT=node -sNODERAWFS=1
// -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB), it measures the page's
// builder, one thread: WebAssembly cannot start a process, so the sets run
// in this one, and the peak is the size of the module's memory at the end
// of each set, which only grows (so run one set at a time there).
#include <sys/resource.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#else
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_arguments.h"
#include "catalogue_names.h"
#include "tessarion/tessarion.h"

using namespace tessarion;

namespace {

// What each heuristic's tables may take on a machine with two cores.
double TargetSeconds(const HeuristicInfo& h) {
  return h.kind == HeuristicKind::kPdb78 ? 45 : h.kind == HeuristicKind::kWdPdb555 ? 3 : 5;
}

constexpr double kMemoryTargetGb = 1.2;

using Clock = std::chrono::steady_clock;

// Times the parts of each table's build from its progress: generating from
// its first report to the first report of its save, saving from then to
// the end of the work.
class TimingEvents : public EventSink {
 public:
  void TableWork(const TableProgress& p) override {
    const auto now = Clock::now();
    if (p.phase == TablePhase::kGenerating && !generating) {
      generating = true;
      buildStart = now;
    }
    if (p.phase == TablePhase::kSaving && generating) {
      generating = false;
      buildSeconds += std::chrono::duration<double>(now - buildStart).count();
      saveStart = now;
      saving = true;
    }
  }
  void EndOfTable() {
    if (!saving) return;
    saveSeconds += std::chrono::duration<double>(Clock::now() - saveStart).count();
    saving = false;
  }
  bool generating = false, saving = false;
  Clock::time_point buildStart, saveStart;
  double buildSeconds = 0, saveSeconds = 0;
};

struct Result {
  double buildSeconds = 0;
  double saveSeconds = 0;
  int failed = 0;
  double peakMb = 0;
};

// Builds the heuristic's tables in `folder`, one after the other.
Result BuildSet(const HeuristicInfo& h, const std::filesystem::path& folder) {
  TimingEvents events;
  TableSet tables{folder};
  int failed = 0;
  for (TableId id : h.Tables()) {
    std::filesystem::remove(folder / std::string(Table(id).file));
    const TableOutcome outcome = tables.Build(std::span(&id, 1), events).front();
    events.EndOfTable();
    if (!outcome.Ok() || !outcome.saved) {
      std::fprintf(stderr, "  %s: %s %s\n", Table(id).file.data(),
                   TableStateName(outcome.state).data(), outcome.message.c_str());
      ++failed;
    }
  }
  return {events.buildSeconds, events.saveSeconds, failed};
}

// Builds the set, natively in a child process whose peak is its own;
// nullopt when the child failed.
std::optional<Result> MeasureSet(const HeuristicInfo& set, const std::filesystem::path& folder) {
#ifdef __EMSCRIPTEN__
  Result r = BuildSet(set, folder);
  r.peakMb = double(emscripten_get_heap_size()) / (1 << 20);
  return r;
#else
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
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
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  r.peakMb = double(usage.ru_maxrss) / 1024;  // kilobytes on Linux
  return r;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Arguments args(
      argc, argv, {"--set", "--keep"},
      "usage: table_bench [--set " + bench::HeuristicNames(true) + "|all] [--keep DIR]");
  if (!args.Ok()) return args.Usage();
  const std::string which = args.Text("--set", "all");
  const std::string keep = args.Text("--keep");

  const std::filesystem::path folder =
      keep.empty() ? std::filesystem::temp_directory_path() /
                         ("tessarion-table-bench-" + std::to_string(getpid()))
                   : std::filesystem::path(keep);
  std::filesystem::create_directories(folder);

  std::printf("%-6s %9s %8s %10s   %s\n", "set", "build s", "save s", "peak MB", "target");
  bool anySet = false, allMet = true;
  for (const HeuristicInfo& set : kHeuristics) {
    if (set.tableCount == 0 || (which != "all" && which != set.name)) continue;
    anySet = true;
    const std::optional<Result> r = MeasureSet(set, folder);
    if (!r || r->failed) {
      std::printf("%-6s failed\n", set.name.data());
      allMet = false;
      continue;
    }
    const double target = TargetSeconds(set);
    const bool met = r->buildSeconds <= target && r->peakMb <= kMemoryTargetGb * 1024;
    allMet &= met;
    std::printf("%-6s %9.2f %8.2f %10.0f   build <= %.0f s, peak <= %.1f GB%s\n", set.name.data(),
                r->buildSeconds, r->saveSeconds, r->peakMb, target, kMemoryTargetGb,
                met ? "" : "  (missed)");
  }
  if (keep.empty()) std::filesystem::remove_all(folder);
  if (!anySet) return args.Usage();
  return allMet ? 0 : 1;
}
