#include "job.h"

#include <algorithm>
#include <thread>

#include "interrupt.h"

namespace tessarion::cli {

Job::Job(int slot) : slot_(slot), events_(nullptr) {
  events_.SetAbortFlag(&control_.abort);
  WatchAbortFlag(slot_, &control_.abort);
}

Job::~Job() { WatchAbortFlag(slot_, nullptr); }

namespace {

// The cores the tool's jobs share: together they split their searches over
// one thread per core, not each over every core.
SearchThreadShare& JobThreads() {
  static SearchThreadShare* const threads = new SearchThreadShare();
  return *threads;
}

}  // namespace

SolveResult Job::Solve(SolveRequest request, const TableSet& tables) {
  control_.solutions = request.solutions;
  request.control = &control_;
  request.threadShare = &JobThreads();
  return tessarion::Solve(request, tables, events_);
}

std::vector<std::unique_ptr<Job>> MakeJobs(int count) {
  std::vector<std::unique_ptr<Job>> jobs;
  for (int j = 0; j < count; ++j) jobs.push_back(std::make_unique<Job>(j));
  return jobs;
}

int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace tessarion::cli
