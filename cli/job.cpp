/*
 * Ties a solve to the interrupt handler: the abort flag in the job's control is shared by its
 * events, its watched slot and the engine's request.
 */
#include "job.h"

#include <algorithm>
#include <thread>

#include "interrupt.h"

namespace tessarion::cli {

Job::Job(int slot) : slot_(slot), events_(nullptr) {
  events_.SetAbortFlag(&control_.abort);
  WatchAbortFlag(slot_, &control_.abort);
}

// Clears the slot while the flag still exists, so the handler is not left with a pointer to a
// destroyed job.
Job::~Job() { WatchAbortFlag(slot_, nullptr); }

SearchThreadShare& JobThreads() {
  // Deliberately not deleted, so no destructor runs at exit while a thread may still use it.
  static SearchThreadShare* const threads = new SearchThreadShare();
  return *threads;
}

SolveResult Job::Solve(SolveRequest request, const TableSet& tables) {
  control_.solutions = request.solutions;
  request.control = &control_;
  request.threadShare = &JobThreads();
  return tessarion::Solve(request, tables, events_);
}

int Cores() { return UsableCores(); }

}  // namespace tessarion::cli
