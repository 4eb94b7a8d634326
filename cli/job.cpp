#include "job.h"

#include <algorithm>
#include <thread>

#include "interrupt.h"
#include "search/driver.h"

namespace tessarion::cli {

Job::Job(int slot) : slot_(slot), host_(nullptr), session_(&host_) {
  host_.SetAbortFlag(&session_.state.AbortFlag);
  WatchAbortFlag(slot_, &session_.state.AbortFlag);
}

Job::~Job() { WatchAbortFlag(slot_, nullptr); }

const SolveResult& Job::Solve(const Board& board, GoalOrientation goal, HeuristicKind heuristic) {
  SolveBoard(session_, board, goal, heuristic);
  return session_.result;
}

std::vector<std::unique_ptr<Job>> MakeJobs(int count) {
  std::vector<std::unique_ptr<Job>> jobs;
  for (int j = 0; j < count; ++j) jobs.push_back(std::make_unique<Job>(j));
  return jobs;
}

int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace tessarion::cli
