// The engine host of the command-line tool: log lines go to a stream, the
// selections come from the options.
#pragma once

#include <iosfwd>
#include <vector>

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
  // Passes an interrupt on to the solve in progress.
  void ProcessEvents() override;
  void ShowOutOfMemory(std::string_view message) override;
  void ReportProgress(double fraction) override;

  void SetLog(std::ostream* log) { log_ = log; }
  void Select(GoalOrientation orientation, int solutionMode) {
    orientation_ = orientation;
    solutionMode_ = solutionMode;
  }
  void SetPosition(const Board& position) { position_ = position; }
  // Shows a progress bar on standard error during table builds.
  void EnableProgressBar(bool on);
  // Ends a progress bar that is showing.
  void FinishProgress();

  // The tiles of every solution reported since the last ClearSolutions, read
  // back from the move lines of the log.
  const std::vector<std::vector<int>>& Solutions() const { return solutions_; }
  void ClearSolutions() { solutions_.clear(); }

 private:
  std::ostream* log_;
  GoalOrientation orientation_ = 1;
  int solutionMode_ = 0;
  Board position_ = GoalBoard(1);
  std::vector<std::vector<int>> solutions_;
  bool progressBar_ = false;
  bool progressShowing_ = false;
  std::int64_t progressStart_ = 0;
};

}  // namespace tessarion::cli
