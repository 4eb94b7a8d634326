#include "table_work_plan.h"

#include <algorithm>

namespace tessarion::app {

namespace {

// Seconds per table entry of each step on two cores of a current computer
// (measured: the 7-8 pair is generated in about 67 s of two cores, saved in
// a second and read with its digest checked in three). Generating takes
// about the same time per entry for every group: a larger group reaches
// more states a placement, spread over more memory.
constexpr double kReadSecondsPerEntry = 1.0 / 200e6;
constexpr double kSaveSecondsPerEntry = 1.0 / 400e6;

double GenerateSecondsPerEntry(int tiles) {
  switch (tiles) {
    case 8: return 1.0 / 8.6e6;
    case 7: return 1.0 / 9.2e6;
    default: return 1.0 / 9.6e6;
  }
}

}  // namespace

double TableWorkPlan::Weight(TableId table, TablePhase phase) {
  const TableInfo& t = Table(table);
  const double entries = double(t.bytes);
  switch (phase) {
    case TablePhase::kGenerating: return entries * GenerateSecondsPerEntry(t.last - t.first + 1);
    case TablePhase::kSaving: return entries * kSaveSecondsPerEntry;
    case TablePhase::kReading:
    case TablePhase::kVerifying: return entries * kReadSecondsPerEntry;
  }
  return 0;
}

double TableWorkPlan::Advance(const TableProgress& progress) {
  const auto matches = [&](const Step& s) {
    return s.table == progress.table && s.phase == progress.phase;
  };
  const auto from = steps_.begin() + static_cast<std::ptrdiff_t>(current_);
  const auto found = std::find_if(from, steps_.end(), matches);
  if (found == steps_.end()) {
    // Not planned: a step of its own after the current one (or first).
    const std::size_t at = steps_.empty() ? 0 : std::min(current_ + 1, steps_.size());
    steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(at),
                  {progress.table, progress.phase, Weight(progress.table, progress.phase)});
    current_ = at;
  } else {
    current_ = static_cast<std::size_t>(found - steps_.begin());
  }
  withinCurrent_ = std::clamp(progress.fraction, 0.0, 1.0);
  return Done();
}

double TableWorkPlan::Done() const {
  double total = 0, done = 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    total += steps_[i].weight;
    if (i < current_) done += steps_[i].weight;
    if (i == current_) done += steps_[i].weight * withinCurrent_;
  }
  return total > 0 ? std::clamp(done / total, 0.0, 1.0) : 0.0;
}

std::optional<long long> TableWorkPlan::SecondsLeft(long long elapsedMs) const {
  const double done = Done();
  if (done < 0.02 || elapsedMs < 1000) return std::nullopt;
  return static_cast<long long>(double(elapsedMs) * (1 - done) / done / 1000 + 0.5);
}

}  // namespace tessarion::app
