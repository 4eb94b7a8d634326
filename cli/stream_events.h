// The engine's events in the command-line tool: log lines go to a stream,
// table progress to a status line on standard error, and an interrupt
// reaches the work at its next pump tick through an abort flag.
#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <optional>
#include <utility>
#include <vector>

#include "tessarion/board.h"
#include "tessarion/events.h"

namespace tessarion::cli {

class StreamEvents : public EventSink {
 public:
  // `log` receives the log lines (nullptr: keep them quiet).
  explicit StreamEvents(std::ostream* log) : log_(log) {}

  void Log(std::string_view line) override;
  // With SetBlankMovesFrom: a log line of the solution as the blank's moves.
  void SolutionFound(const std::vector<int>& tiles) override;
  // A progress bar on standard error when it is a terminal, with the time
  // left, counted from the start of this table's step.
  void TableWork(const TableProgress& progress) override;
  // Passes an interrupt on to the work's abort flag.
  void Pump() override;

  void SetLog(std::ostream* log) { log_ = log; }
  // The position of the solve: each solution is followed in the log by the
  // line "blank moves: DRRU..." (nothing: no such line).
  void SetBlankMovesFrom(std::optional<Board> start) { blankMovesFrom_ = start; }
  // The flag an interrupt sets at the next pump.
  void SetAbortFlag(std::atomic<bool>* flag) { abort_ = flag; }

 private:
  std::ostream* log_;
  std::atomic<bool>* abort_ = nullptr;
  std::optional<Board> blankMovesFrom_;
  std::optional<std::pair<TableId, TablePhase>> progressOf_;
  std::chrono::steady_clock::time_point progressStart_;
};

// Writes the lines of `note` to `out`, each with its line end.
void WriteLogLines(std::ostream& out, const LogNote& note);

}  // namespace tessarion::cli
