#include "search/walk.h"

#include <algorithm>
#include <cstring>

#include "search/report.h"

namespace tessarion {

namespace {

// Nodes between two looks at the abort flag and at the first subtree with a
// goal: often enough for a prompt stop, rare enough to cost nothing.
constexpr std::uint64_t kCheckInterval = 1 << 14;

void ScheduleCheck(WalkState& walk) {
  std::uint64_t next = walk.nodes + kCheckInterval;
  if (walk.pumps) {
    const std::uint64_t count = walk.pumpBase + walk.nodes;
    const std::uint64_t pumpAt = (count / kPumpInterval + 1) * kPumpInterval - walk.pumpBase;
    next = std::min(next, pumpAt);
  }
  walk.nextCheck = next;
}

bool Aborted(const WalkState& walk) { return walk.session->CheckAbort(); }

// Stops the walk; `enteredNodeStops` when the node just entered is the
// first to see the stop (a check inside Enter), not when a goal leaf that
// has passed it ends the walk.
void StopWalk(WalkState& walk, bool enteredNodeStops) {
  if (walk.stop != 0) return;
  walk.stop = 1;
  walk.callsBeforeStop = 1 + walk.nodes - walk.nodesAtStart - (enteredNodeStops ? 1 : 0);
}

}  // namespace

void BeginWholeIteration(WalkState& walk, SolveSession& session) {
  walk.session = &session;
  walk.shared = nullptr;
  walk.pumps = true;
  walk.pumpBase = session.state.NodeCount;
  walk.nodes = 0;
  walk.nodesAtStart = 0;
  walk.goalLeaves = 0;
  walk.stop = 0;
  // Stopped before it began: not even the start is expanded.
  if (session.state.FoundFlag != 0 || Aborted(walk)) {
    walk.stop = 1;
    walk.callsBeforeStop = 0;
  }
  ScheduleCheck(walk);
}

void EndWholeIteration(const WalkState& walk) {
  walk.session->state.NodeCount = walk.pumpBase + walk.nodes;
}

void BeginSubtreeWalk(WalkState& walk, SolveSession& session, SubtreeShared& shared, bool pumps,
                      std::uint64_t pumpBase) {
  walk.session = &session;
  walk.shared = &shared;
  walk.pumps = pumps;
  walk.pumpBase = pumpBase;
  walk.nodes = 0;
  ScheduleCheck(walk);
}

void BeginSubtree(WalkState& walk, int subtree, const PathCells& path) {
  walk.subtree = subtree;
  walk.stop = 0;
  walk.nodesAtStart = walk.nodes;
  walk.goalLeaves = 0;
  walk.goals.clear();
  std::copy(path.begin(), path.end(), walk.moveStack);
}

void CheckWalk(WalkState& walk) {
  SolveSession& session = *walk.session;
  if (walk.pumps && (walk.pumpBase + walk.nodes) % kPumpInterval == 0) {
    // The solve's count is kept current for whatever runs inside the pump.
    if (walk.shared == nullptr) EndWholeIteration(walk);
    // A look at the tables: a table file that changed stops the search
    // within a tick, even where no watcher runs.
    TablesAsChecked(session);
    session.Events().Pump();
  }
  // What the table set's watcher found, on every thread.
  if (session.TableChangeSeen()) session.state.AbortFlag.store(1, std::memory_order_relaxed);
  if (Aborted(walk) ||
      (walk.shared && walk.subtree > walk.shared->firstGoal.load(std::memory_order_relaxed)))
    StopWalk(walk, true);
  ScheduleCheck(walk);
}

void WalkGoalLeaf(WalkState& walk, int blank) {
  walk.moveStack[0] = static_cast<std::int8_t>(blank);
  ++walk.goalLeaves;
  if (walk.shared == nullptr) {
    // The whole iteration: report at once, with the solution mode selected
    // now.
    SolveSession& session = *walk.session;
    std::memcpy(session.state.MoveStack, walk.moveStack, sizeof walk.moveStack);
    HandleGoal(session, session.Mode() == SolutionMode::kOne);
    if (session.state.FoundFlag != 0 || Aborted(walk)) StopWalk(walk, false);
    return;
  }
  PathCells path{};
  std::copy(std::begin(walk.moveStack), std::end(walk.moveStack), path.begin());
  walk.goals.push_back(path);
  if (!walk.shared->stopAtGoal) return;
  StopWalk(walk, false);
  int first = walk.shared->firstGoal.load(std::memory_order_relaxed);
  while (walk.subtree < first &&
         !walk.shared->firstGoal.compare_exchange_weak(first, walk.subtree)) {
  }
}

std::uint64_t ExpandedNodes(const WalkState& walk) {
  const std::uint64_t calls =
      walk.stop != 0 ? walk.callsBeforeStop : 1 + walk.nodes - walk.nodesAtStart;
  return calls - walk.goalLeaves;
}

}  // namespace tessarion
