// One job of the tool: its events and its control, so that jobs can solve
// side by side over the same tables and an interrupt stops each of them.
#pragma once

#include <memory>
#include <vector>

#include "stream_events.h"
#include "tessarion/solve.h"

namespace tessarion::cli {

class Job {
 public:
  // `slot`: the job's number, 0 .. kMaxWatchedSolves - 1; an interrupt
  // aborts its solves.
  explicit Job(int slot);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  StreamEvents& Events() { return events_; }
  // Solves the request with the job's control and events.
  SolveResult Solve(SolveRequest request, const TableSet& tables);

 private:
  int slot_;
  StreamEvents events_;
  SolveControl control_;
};

// The cores the tool's solves share: together they split their searches
// over one thread per core, not each over every core.
SearchThreadShare& JobThreads();

// The cores this process may run on: the default number of jobs.
int Cores();

}  // namespace tessarion::cli
