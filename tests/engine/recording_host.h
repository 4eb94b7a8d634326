// An engine host for tests: records the log and the search-depth texts and
// lets a test choose the selections and react to event pumps.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host.h"
#include "tables/catalogue.h"

namespace tessarion {
// Heuristics by name in test messages.
inline std::ostream& operator<<(std::ostream& out, HeuristicKind kind) {
  return out << Heuristic(kind).name;
}
}  // namespace tessarion

namespace tessarion::testing {

class RecordingHost : public EngineHost {
 public:
  // Installed as the process's host for its lifetime, unless it is the host
  // of a session of its own (`install` false).
  explicit RecordingHost(bool install = true) : installed_(install) {
    if (installed_) SetHost(this);
  }
  ~RecordingHost() override {
    if (installed_) SetHost(nullptr);
  }

  void AppendLog(std::string_view line) override { log.emplace_back(line); }
  void SetSearchDepthText(std::string_view text) override { depthTexts.emplace_back(text); }
  GoalOrientation SelectedOrientation() override { return orientation; }
  int SelectedSolutionMode() override { return solutionMode; }
  Board PositionBeingSolved() override { return position; }
  void ProcessEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void ShowOutOfMemory(std::string_view message) override { memoryMessages.emplace_back(message); }

  GoalOrientation orientation = 1;
  int solutionMode = 0;
  Board position = GoalBoard(1);
  std::vector<std::string> log;
  std::vector<std::string> depthTexts;
  std::vector<std::string> memoryMessages;
  int pumps = 0;
  std::function<void()> onPump;

 private:
  bool installed_;
};

}  // namespace tessarion::testing
