// Solving a position: a request in, events out, a result as data.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tessarion/board.h"
#include "tessarion/catalogue.h"
#include "tessarion/events.h"
#include "tessarion/tables.h"

namespace tessarion {

// The largest bound a search runs (no position needs more than 80 moves),
// and so the longest solution it can find.
inline constexpr int kBoundCap = 83;

// One optimal solution, or every optimal solution.
enum class SolutionMode : int { kOne = 0, kAll = 1 };

// What a caller may change while its solve runs, from any thread (or a
// signal handler: both are lock-free atomics).
struct SolveControl {
  // Read at every goal leaf: a change takes effect at the next one.
  std::atomic<SolutionMode> solutions{SolutionMode::kOne};
  // Set to stop the solve within a few thousand nodes; it then ends with
  // the outcome kAborted. The solve never clears it.
  std::atomic<bool> abort{false};
  // Another flag that stops the solve as `abort` does, when given: a
  // caller's stop of many solves at once (SolveBatch).
  const std::atomic<bool>* alsoAbort = nullptr;
};

class SearchThreads;

// The cores that solves side by side share. A solve splits a long iteration
// among helper threads; solves given the same share (SolveRequest::
// threadShare) take helpers only from the threads that none of them holds,
// so that together they keep to `threads` (0: one per core), as a batch
// on several jobs should. A solve given none counts on every core for
// itself. A share outlives the solves given it; any thread may use it.
class SearchThreadShare {
 public:
  explicit SearchThreadShare(int threads = 0);
  ~SearchThreadShare();
  SearchThreadShare(const SearchThreadShare&) = delete;
  SearchThreadShare& operator=(const SearchThreadShare&) = delete;

 private:
  friend struct SearchThreadShareAccess;
  std::unique_ptr<SearchThreads> threads_;
};

struct SolveRequest {
  // The position, in the user's numbering (cells in reading order).
  Board board{};
  GoalOrientation goal = GoalOrientation::kLowerRight;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  // Most threads the search may use; 0: every search thread that no other
  // solve holds. Results are the same on any number of threads.
  int threads = 0;
  // The solution mode when there is no control.
  SolutionMode solutions = SolutionMode::kOne;
  // The largest bound the search runs, 1 to kBoundCap: a run that would
  // pass it ends with the solutions it has reported (outcome
  // kNoSolutionWithinCap when there are none).
  int boundCap = kBoundCap;
  // The caller's control of the running solve, if any.
  SolveControl* control = nullptr;
  // The threads this solve shares with others, if any.
  SearchThreadShare* threadShare = nullptr;
};

struct SolveResult {
  enum class Outcome {
    kSolved,               // the solutions are found
    kUnsolvable,           // the goal cannot be reached; nothing was searched
    kAborted,              // stopped by the abort flag
    kNoSolutionWithinCap,  // the bound cap ended a run that had found nothing
    kTablesChanged,        // a shared table's bytes changed under the search; nothing
                           // more reported (see TableSet::Unchanged)
  };
  Outcome outcome = Outcome::kSolved;
  // kTablesChanged: the table whose file changed.
  TableId changedTable = TableId::k1to5;
  // Moves of the solutions found; -1 when none was found.
  int length = -1;
  // Every reported solution in the order of the reports: the tiles in the
  // user's numbering, in the order of play.
  std::vector<std::vector<int>> solutions;
  // Nodes generated (the positions the search stepped to, the root not
  // counted).
  std::uint64_t nodes = 0;
  // Nodes expanded: those whose moves the search tried, the root of each
  // iteration included, over the iterations that generated a node (those
  // IterationFinished tells). A node reached with no moves left (a goal
  // leaf) and the nodes entered after the search was told to stop are
  // generated, not expanded. The same on any number of threads.
  std::uint64_t expanded = 0;
  // The time from the start of the iterations to the end of the search (0
  // unless solved).
  std::int64_t nanoseconds = 0;
  // Solved: the bound at which the search ended. That is the length in
  // one-solution mode; in all-solutions mode a later bound (usually the
  // length + 2), the first whose iteration reached a goal leaf again and so
  // showed that no more solutions of the length remain, or the length + 2
  // when the bound cap ended the run; 0 for the goal position. -1 for the
  // other outcomes.
  int finalBound = -1;

  // The time in whole milliseconds, truncated.
  std::int64_t Milliseconds() const { return nanoseconds / 1'000'000; }
};

// "solved", "unsolvable", "aborted", "no solution within the bound cap",
// "tables changed".
std::string_view OutcomeName(SolveResult::Outcome outcome);

// Solves the request with the tables of `tables`: an IDA* search, one
// depth-first iteration per bound, the bound growing by 2. The events get
// the log lines (each solution as a dash line, "N moves:" and its tiles),
// the depth, every solution, every iteration and a pump tick every million
// nodes. The goal position is solved with no moves, without a search.
// Throws std::invalid_argument for a board that is not a permutation of
// 0..15, a heuristic that does not exist, or one whose tables are not
// loaded in `tables`.
SolveResult Solve(const SolveRequest& request, const TableSet& tables,
                  EventSink& events = NoEvents());
// The same for the heuristics that read no tables.
SolveResult Solve(const SolveRequest& request, EventSink& events = NoEvents());

// The lower bound of a heuristic for a position, as the window shows it
// beside the heuristic: -1 when the tables it reads are not loaded.
int Readout(HeuristicKind kind, const Board& board, GoalOrientation goal, const TableSet& tables);

// ---- Batches

// One item of a batch's input: a position to solve, an item to pass on in
// its place unsolved (a line of the input that is not a position), or the
// end of the input.
struct BatchItem {
  enum class Kind : std::uint8_t { kPosition, kPassOn, kEnd };
  Kind kind = Kind::kEnd;
  Board board{};
};

struct BatchRequest {
  GoalOrientation goal = GoalOrientation::kLowerRight;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  SolutionMode solutions = SolutionMode::kOne;
  // Positions solved side by side, one thread each, 1 to 256; 0: one per
  // core this process may use (UsableCores). Fewer run where the system
  // refuses threads, down to the calling thread alone.
  int jobs = 0;
  // Threads of one search (SolveRequest::threads): 0 lets a long search use
  // the cores that the other jobs leave idle.
  int threads = 0;
  // The threads that the jobs' searches share (one of the call's own when
  // none is given).
  SearchThreadShare* threadShare = nullptr;
  // The caller's stop, when given (from any thread, or a signal handler):
  // every solve of the batch ends at once, and the batch with it.
  const std::atomic<bool>* abort = nullptr;
  // Items read ahead of the first result not yet delivered.
  std::size_t window = 1024;
};

struct BatchSummary;

// What a batch reads and where its results go.
class BatchClient {
 public:
  virtual ~BatchClient() = default;
  // The next item. Called on a thread of the batch's own, one call at a
  // time, ahead of the results (it may block, as a read of a terminal
  // does); an item of kind kEnd ends the input.
  virtual BatchItem Next() = 0;
  // Before job `job` (0 .. jobs - 1) solves item `index` (from 0, in input
  // order), on that job's thread: the events of the solve. The default
  // hears nothing.
  virtual EventSink& Starting(int job, std::uint64_t index);
  // Item `index`, on the calling thread, in input order: its result, or
  // nullptr for an item passed on, or for a solve that failed (`failure`
  // says why: a board that is no position, no memory).
  virtual void Finished(std::uint64_t index, const SolveResult* result,
                        std::string_view failure) = 0;
  // On the calling thread about every 20 ms while it waits for a result.
  virtual void Waiting() {}
  // On the calling thread just before and just after the batch starts its
  // threads: a program that keeps signals from them blocks them in the one
  // and unblocks them in the other.
  virtual void StartingThreads() {}
  virtual void StartedThreads() {}
  // On the calling thread once the last item is delivered, before the batch
  // waits for its threads: after an abort, its reader may still wait in
  // Next, which must then return soon (or the program ends here, as a
  // command-line tool may).
  virtual void Ending(const BatchSummary& summary);
};

struct BatchSummary {
  enum class End : std::uint8_t {
    kInputEnded,     // every item of the input is delivered
    kAborted,        // the caller's stop: the items before the first one not
                     // finished are delivered, and that one with the outcome
                     // kAborted (what its events heard is all it got)
    kTablesChanged,  // a solve found a table changed: the items before it
                     // are delivered, then it, and nothing after
  };
  End end = End::kInputEnded;
  // Items delivered.
  std::uint64_t items = 0;
  // Jobs that ran (at least 1).
  int jobsRun = 1;
};

// Solves the positions of `client` with the tables of `tables`, `request.
// jobs` side by side, each as Solve would on one job, and delivers every
// item to the client in input order as soon as those before it are out.
// A table that changed under a solve ends the batch (see kTablesChanged);
// the caller's abort ends it as told there. Throws std::invalid_argument as
// Solve does for a heuristic that does not exist or whose tables are not
// loaded.
BatchSummary SolveBatch(const BatchRequest& request, const TableSet& tables, BatchClient& client);

// The cores this process may run on: its CPU affinity, and no more than its
// cgroup's CPU limit allows; at least 1.
int UsableCores();

// The program's version, as "1.1.0".
const char* Version();

}  // namespace tessarion
