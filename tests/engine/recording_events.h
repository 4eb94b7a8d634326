// An event sink for tests: records the log, the depths shown, the table
// progress and the pump ticks, and lets a test react to the ticks.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "known_boards.h"
#include "tables/table_groups.h"
#include "test_session.h"

namespace tessarion {
// Heuristics and goals by name in test messages.
inline std::ostream& operator<<(std::ostream& out, HeuristicKind kind) {
  return out << Heuristic(kind).name;
}
inline std::ostream& operator<<(std::ostream& out, GoalOrientation goal) {
  return out << (goal == GoalOrientation::kUpperLeft ? "upper-left" : "lower-right");
}
}  // namespace tessarion

namespace tessarion::testing {

class RecordingEvents : public EventSink {
 public:
  // Installed as the default events (those of the window's operations) for
  // its lifetime, unless it is handed to solves and table work directly
  // (`install` false). An installed recorder starts the test session's solves in
  // one-solution mode.
  explicit RecordingEvents(bool install = true) : installed_(install) {
    if (installed_) {
      SetDefaultEvents(this);
      DefaultControl.solutions = SolutionMode::kOne;
    }
  }
  ~RecordingEvents() override {
    if (installed_) SetDefaultEvents(nullptr);
  }
  RecordingEvents(const RecordingEvents&) = delete;
  RecordingEvents& operator=(const RecordingEvents&) = delete;

  void Log(std::string_view line) override { log.emplace_back(line); }
  void IterationStarted(int bound) override { started.push_back(bound); }
  void SolutionFound(const std::vector<int>& tiles) override { solutions.push_back(tiles); }
  void IterationFinished(int bound, std::uint64_t) override { iterations.push_back(bound); }
  void TableWork(const TableProgress& p) override { progress.push_back(p); }
  void Pump() override {
    ++pumps;
    if (onPump) onPump();
  }

  // The solution mode of the test session's solves.
  void SetSolutionMode(int mode) { DefaultControl.solutions = static_cast<SolutionMode>(mode); }

  std::vector<std::string> log;
  std::vector<int> started;
  std::vector<std::vector<int>> solutions;
  std::vector<int> iterations;
  std::vector<TableProgress> progress;
  int pumps = 0;
  std::function<void()> onPump;

 private:
  bool installed_;
};

}  // namespace tessarion::testing
