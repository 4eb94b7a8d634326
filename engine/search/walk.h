// How a depth-first walk counts, stops and reports.
//
// A walk is one thread's part of an iteration: the whole iteration when it
// runs on the calling thread alone, or one subtree after another when the
// iteration is shared out (parallel_iteration.h). The node functions read
// the walk's state through a reference that they pass down; nothing of it
// is global, so several solves can run side by side in one process.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "search/search_state.h"

namespace tessarion {

inline constexpr std::uint64_t kPumpInterval = 1'000'000;

// The blank's cells along a path, laid out as MoveStack.
using PathCells = std::array<std::int8_t, kMoveStackSize>;

// What the threads of one shared iteration share.
struct SubtreeShared {
  // Goal leaves end the run (one-solution mode, or a later iteration of the
  // all-solutions mode), or are all reported (the first iteration with
  // solutions in all-solutions mode).
  bool stopAtGoal = true;
  // The first subtree, in search order, known to hold a goal leaf; subtrees
  // after it need not finish.
  std::atomic<int> firstGoal{std::numeric_limits<int>::max()};
  std::atomic<int> next{0};
};

struct WalkState {
  // Set once this walk goes no further: a goal leaf ended it, the solve was
  // aborted, or an earlier subtree holds a goal. Read at every node.
  std::int32_t stop = 0;
  // Nodes entered by this walk.
  std::uint64_t nodes = 0;
  // For the count of expanded nodes, kept off the node loop: `nodes` when
  // the walk (or its subtree) began, the goal leaves reached since, and the
  // node functions' calls that passed the stop check, once `stop` is set.
  std::uint64_t nodesAtStart = 0;
  std::uint64_t goalLeaves = 0;
  std::uint64_t callsBeforeStop = 0;
  // `nodes` at which Check runs next.
  std::uint64_t nextCheck = 0;
  std::int8_t moveStack[kMoveStackSize] = {};

  SolveSession* session = nullptr;
  // A walk of the whole iteration reports its goal leaves at once; a
  // subtree's walk records them (`goals`) for the calling thread.
  SubtreeShared* shared = nullptr;
  int subtree = 0;
  std::vector<PathCells> goals;
  // Only the calling thread handles events, when the solve's node count
  // reaches a multiple of kPumpInterval: the count is `pumpBase` + `nodes`.
  bool pumps = false;
  std::uint64_t pumpBase = 0;
};

// The walk of a whole iteration on the calling thread: counts from the
// solve's NodeCount, handles events and reports at once.
void BeginWholeIteration(WalkState& walk, SolveSession& session);
// Adds the walk's nodes to the solve's NodeCount.
void EndWholeIteration(const WalkState& walk);

// The nodes whose moves the walk (or its subtree, since BeginSubtree) has
// tried: the calls of the node functions that passed the stop check with
// moves left, its start included. Worked out from what the slow paths
// record, so the node loop pays nothing for it.
std::uint64_t ExpandedNodes(const WalkState& walk);

// The walk of subtrees of a shared iteration; `pumps` on the calling thread.
void BeginSubtreeWalk(WalkState& walk, SolveSession& session, SubtreeShared& shared, bool pumps,
                      std::uint64_t pumpBase);
// Before each subtree: its index and the path from the root to it.
void BeginSubtree(WalkState& walk, int subtree, const PathCells& path);

// The slow part of Enter: the event pump when due, then whether the walk
// must stop (abort, or an earlier subtree with a goal).
void CheckWalk(WalkState& walk);
// A goal leaf with the blank on `blank`: reported at once or recorded.
void WalkGoalLeaf(WalkState& walk, int blank);

// The policy of the node functions for walks.
struct WalkPolicy {
  using State = WalkState;
  static bool Stopped(const State& s) { return s.stop != 0; }
  static void GoalLeaf(State& s, int blank) { WalkGoalLeaf(s, blank); }
  // Counts a node entered with `remaining` moves left, coming from a node
  // whose blank is on `blank`.
  static void Enter(State& s, int blank, int remaining) {
    s.moveStack[remaining + 1] = static_cast<std::int8_t>(blank);
    if (++s.nodes == s.nextCheck) [[unlikely]]
      CheckWalk(s);
  }
};

}  // namespace tessarion
