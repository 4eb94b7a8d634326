// The engine's one contact with its surroundings.
//
// The window implements this with Qt, the command-line tool with streams and
// the tests with a recorder. The engine calls it rarely: per iteration, per
// reported solution, per table-build step and every million search nodes,
// never per node.
#pragma once

#include <string_view>

#include "model/board.h"

namespace tessarion {

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // Adds one line to the log.
  virtual void AppendLog(std::string_view line) = 0;
  // Replaces the text of the search-depth field.
  virtual void SetSearchDepthText(std::string_view text) = 0;
  // The selected goal orientation: 0 upper left, 1 lower right.
  virtual GoalOrientation SelectedOrientation() = 0;
  // The selected solution mode: 0 one solution, 1 all solutions.
  virtual int SelectedSolutionMode() = 0;
  // The position whose solution is being reported, in the window's numbering.
  virtual Board PositionBeingSolved() = 0;
  // Handles pending user events once; may set the abort flag.
  virtual void ProcessEvents() = 0;
  // Tells the user that there is not enough memory for the 7-8 tables.
  virtual void ShowOutOfMemory(std::string_view message) = 0;
  // Progress of a long table build, 0 to 1; called at most a few times a
  // second. The default ignores it.
  virtual void ReportProgress(double fraction);
};

// A host that does nothing: no log, orientation 1, one solution, the goal
// board. Installed until SetHost is called.
class NullHost : public EngineHost {
 public:
  void AppendLog(std::string_view) override {}
  void SetSearchDepthText(std::string_view) override {}
  GoalOrientation SelectedOrientation() override { return 1; }
  int SelectedSolutionMode() override { return 0; }
  Board PositionBeingSolved() override { return GoalBoard(1); }
  void ProcessEvents() override {}
  void ShowOutOfMemory(std::string_view) override {}
};

// Installs the host (not owned; nullptr restores the null host).
void SetHost(EngineHost* host);
EngineHost& Host();

}  // namespace tessarion
