// The progress of table work as a whole: a build of several tables, each
// generated and then saved, or the reading of the table files at start. The
// engine reports each step's share of its own work; the plan weighs the
// steps by the time they take, so that the share of the whole grows evenly
// with the time spent and gives the time left.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tessarion/catalogue.h"
#include "tessarion/events.h"

namespace tessarion::app {

class TableWorkPlan {
 public:
  struct Step {
    TableId table;
    TablePhase phase;
    double weight;  // about the seconds it takes on two cores
  };

  TableWorkPlan() = default;
  // Reading each of `tables` whose file `hasFile` says is there, and, when
  // `build`, generating and saving the others.
  template <class HasFile>
  static TableWorkPlan For(std::span<const TableId> tables, bool build, HasFile hasFile) {
    TableWorkPlan plan;
    for (TableId id : tables) {
      if (hasFile(id)) {
        plan.steps_.push_back({id, TablePhase::kReading, Weight(id, TablePhase::kReading)});
      } else if (build) {
        plan.steps_.push_back({id, TablePhase::kGenerating, Weight(id, TablePhase::kGenerating)});
        plan.steps_.push_back({id, TablePhase::kSaving, Weight(id, TablePhase::kSaving)});
      }
    }
    return plan;
  }

  // The expected weight of a step.
  static double Weight(TableId table, TablePhase phase);

  // Takes the engine's report of a step; returns the share of the whole
  // work done, from 0 to 1. A step the plan did not expect (a file that was
  // there but is built anew) joins it where it comes.
  double Advance(const TableProgress& progress);
  double Done() const;
  const std::vector<Step>& Steps() const { return steps_; }

  // The seconds left, from the share done and the milliseconds spent;
  // nothing while it is too early to tell.
  std::optional<long long> SecondsLeft(long long elapsedMs) const;

 private:
  std::vector<Step> steps_;
  std::size_t current_ = 0;
  double withinCurrent_ = 0;  // the engine's share of the current step
};

}  // namespace tessarion::app
