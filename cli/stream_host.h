// The engine host of the command-line tool: log lines go to a stream, the
// selections come from the options, interrupts reach the work at its pumps.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "host.h"

namespace tessarion::cli {

class StreamHost : public EngineHost {
 public:
  // `log` receives the log lines (nullptr: keep them quiet).
  explicit StreamHost(std::ostream* log) : log_(log) {}

  void AppendLog(std::string_view line) override;
  void SetSearchDepthText(std::string_view) override {}
  GoalOrientation SelectedOrientation() override { return orientation_; }
  int SelectedSolutionMode() override { return solutionMode_; }
  Board PositionBeingSolved() override { return position_; }
  // Passes an interrupt on: to the solve in progress, or, for work that
  // cannot be aborted (loading and building tables), by ending the process.
  void ProcessEvents() override;
  // The engine's message, then what the 7-8 tables need on this system.
  void ShowOutOfMemory(std::string_view message) override;
  // A progress bar on standard error when it is a terminal.
  void ReportProgress(double fraction) override;

  void SetLog(std::ostream* log) { log_ = log; }
  void Select(GoalOrientation orientation, int solutionMode) {
    orientation_ = orientation;
    solutionMode_ = solutionMode;
  }
  void SetPosition(const Board& position) { position_ = position; }
  // From now on an interrupt ends the process at the next pump, after
  // removing the temporary file of a table being saved and writing `note`
  // as a line on standard error, when there is one.
  void ExitOnInterrupt(std::string note = "");
  // The abort flag that an interrupt sets at the next pump (by default the
  // window's session's).
  void SetAbortFlag(std::atomic<std::int32_t>* flag) { abortFlag_ = flag; }
  // Starts the clock of the progress bar.
  void StartProgress();

  // The last line of the log.
  const std::string& LastLine() const { return lastLine_; }
  // Whether the out-of-memory message was shown since the last call.
  bool TakeOutOfMemoryShown() { return std::exchange(outOfMemoryShown_, false); }

 private:
  std::ostream* log_;
  GoalOrientation orientation_ = 1;
  int solutionMode_ = 0;
  Board position_ = GoalBoard(1);
  std::string lastLine_;
  bool outOfMemoryShown_ = false;
  std::atomic<std::int32_t>* abortFlag_ = nullptr;
  bool exitOnInterrupt_ = false;
  std::string noteOnInterrupt_;
  std::int64_t progressStart_ = 0;
};

}  // namespace tessarion::cli
