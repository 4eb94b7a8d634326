#include "job.h"

#include <mutex>
#include <thread>

#include "interrupt.h"
#include "search/driver.h"

namespace tessarion::cli {

namespace {
// Until the engine solves in sessions of their own, one solve at a time.
std::mutex engine;
}  // namespace

Job::Job(int slot) : slot_(slot), host_(nullptr) {
  host_.SetAbortFlag(&SearchState.AbortFlag);
  WatchAbortFlag(slot_, &SearchState.AbortFlag);
}

Job::~Job() { WatchAbortFlag(slot_, nullptr); }

int Job::Solve(const Board& board, GoalOrientation goal, HeuristicKind heuristic) {
  std::lock_guard guard(engine);
  EngineHost& previous = tessarion::Host();
  SetHost(&host_);
  const int rc = SolveBoard(board, goal, heuristic);
  SetHost(&previous);
  aborted_ = SearchState.AbortFlag.load() != 0;
  nodes_ = SearchState.NodeCount;
  startTime_ = SearchState.StartTime;
  stopTime_ = SearchState.StopTime;
  return rc;
}

std::vector<std::unique_ptr<Job>> MakeJobs(int count) {
  std::vector<std::unique_ptr<Job>> jobs;
  for (int j = 0; j < count; ++j) jobs.push_back(std::make_unique<Job>(j));
  return jobs;
}

int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace tessarion::cli
