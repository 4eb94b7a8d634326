// One job of the tool: a host and a solve session of its own, so that jobs
// can solve side by side over the same tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/board.h"
#include "search/search_state.h"
#include "stream_host.h"

namespace tessarion::cli {

class Job {
 public:
  // `slot`: the job's number, 0 .. kMaxWatchedSolves - 1; an interrupt
  // aborts its solves.
  explicit Job(int slot);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  StreamHost& Host() { return host_; }
  // SolveBoard in the job's session; the log lines go to the host.
  int Solve(const Board& board, GoalOrientation goal, HeuristicKind heuristic);
  // Of the last solve: whether it was aborted, its nodes, and the counter
  // readings when its iterations began and when it ended.
  bool Aborted() const { return aborted_; }
  std::uint64_t Nodes() const { return nodes_; }
  std::int64_t StartTime() const { return startTime_; }
  std::int64_t StopTime() const { return stopTime_; }

 private:
  int slot_;
  StreamHost host_;
  bool aborted_ = false;
  std::uint64_t nodes_ = 0;
  std::int64_t startTime_ = 0, stopTime_ = 0;
};

// `count` jobs, numbered from 0.
std::vector<std::unique_ptr<Job>> MakeJobs(int count);

// The machine's cores: the default number of jobs.
int Cores();

}  // namespace tessarion::cli
