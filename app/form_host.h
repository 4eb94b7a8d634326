// The engine's host inside the window: log lines go to Memo, the search depth
// to Searchdepth, the selections come from Type and SolNum, and pending
// events are handled on the window's thread.
#pragma once

#include "host.h"

namespace tessarion::app {

class TForm1;

class FormHost : public EngineHost {
 public:
  explicit FormHost(TForm1& form) : form_(form) {}

  void AppendLog(std::string_view line) override;
  void SetSearchDepthText(std::string_view text) override;
  GoalOrientation SelectedOrientation() override;
  int SelectedSolutionMode() override;
  Board PositionBeingSolved() override;
  void ProcessEvents() override;
  void ShowOutOfMemory(std::string_view message) override;
  void ReportProgress(double fraction) override;

 private:
  TForm1& form_;
};

}  // namespace tessarion::app
