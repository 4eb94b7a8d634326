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
  // SolveBoard in the job's session: the log lines go to the host, and the
  // result is the session's.
  const SolveResult& Solve(const Board& board, GoalOrientation goal, HeuristicKind heuristic);
  // The session's records of the last solve.
  const SearchStateRecord& State() const { return session_.state; }

 private:
  int slot_;
  StreamHost host_;
  SolveSession session_;
};

// `count` jobs, numbered from 0.
std::vector<std::unique_ptr<Job>> MakeJobs(int count);

// The machine's cores: the default number of jobs.
int Cores();

}  // namespace tessarion::cli
