// A batch of positions solved side by side, one per job, with the results
// printed in input order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>

#include "position_input.h"
#include "stream_events.h"
#include "tessarion/board.h"
#include "tessarion/solve.h"

namespace tessarion::cli {

// Thrown by a job for a failure that ends the whole batch, whatever the
// number of jobs (a table whose bytes changed under the searches): the
// results of the lines before it are printed, then its message on standard
// error, and nothing after; the exit status is 1.
struct BatchEnd : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the tool writes of each position: `begin` on the job's thread before
// its solve, with the events that hear it (whose log lines go to `log`),
// and `end` on the calling thread with its result, the log lines its solve
// wrote and the stream of the output; `end` may throw BatchEnd.
struct BatchWriter {
  std::function<void(const InputItem& item, StreamEvents& events, std::ostream& log)> begin;
  std::function<void(const InputItem& item, const SolveResult& result, const std::string& log,
                     std::ostream& out)>
      end;
};

// Where the positions come from: `next` gives them one after the other, on a
// thread of its own (an item other than a position or a bad line ends the
// batch); `total` is their number when known.
struct BatchInput {
  std::function<InputItem()> next;
  std::optional<std::int64_t> total;
  // When standard error is not a terminal, a line of progress this often
  // (none when zero).
  std::chrono::milliseconds progressLines{0};
};
// The lines of a file or of standard input.
BatchInput LinesOf(PositionReader& reader);

// Solves the positions of `input` with the library's batch (SolveBatch:
// `request` says the goal, heuristic, solution mode, jobs and threads; its
// abort flag is the tool's, which an interrupt sets) and prints each result
// as soon as those before it are out (bad lines as ReportBadLine does), with
// the batch's progress. On an interrupt every job stops; the finished
// results are printed in order up to the first line that is not, what that
// one printed before it was cut short, then "aborted", and the process ends
// with the interrupt's status: the output of one job. A table that changed
// under a solve, or a BatchEnd of `writer.end`, ends the batch as said
// there. Returns the exit status otherwise: 0, 2 when a line was bad, 1
// when the input could not be read or a solve failed (after the results of
// what was read); `jobsRun`, when given, gets the number of jobs that ran.
int RunBatch(const BatchInput& input, BatchRequest request, const TableSet& tables,
             OutputFormat format, const BatchWriter& writer, int* jobsRun = nullptr);

}  // namespace tessarion::cli
