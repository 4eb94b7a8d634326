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
#include "tessarion/board.h"

namespace tessarion::cli {

// Thrown by a job for a failure that ends the whole batch, whatever the
// number of jobs (a table whose bytes changed under the searches): the
// results of the lines before it are printed, then its message on standard
// error, and nothing after; the exit status is 1.
struct BatchEnd : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a job does with one position: writes its whole result to `out` and
// returns false when its solve was cut short by an interrupt. `job` is 0 ..
// jobs - 1; one job never runs two positions at once.
using SolveJob =
    std::function<bool(int job, const Board& board, std::int64_t line, std::ostream& out)>;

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

// Takes the positions of `input` on a thread of its own and solves them on
// `jobs` threads; the calling thread prints each result as soon as those
// before it are out (bad lines as ReportBadLine does), with the batch's
// progress. On an interrupt every job stops; the finished results are
// printed in order up to the first line that is not, what that one printed
// before it was cut short, then "aborted", and the process ends with the
// interrupt's status: the output of one job. Jobs whose thread the system
// refuses are left out; with no thread at all, the calling thread solves
// the positions one after the other. A job's BatchEnd ends the batch as
// said there. Returns the exit status otherwise: 0,
// 2 when a line was bad, 1 when the input could not be read (after the
// results of what was read); `jobsRun`, when given, gets the number of jobs
// that ran.
int RunBatch(const BatchInput& input, int jobs, OutputFormat format, const SolveJob& solve,
             int* jobsRun = nullptr);

}  // namespace tessarion::cli
