// How a search counts, stops and reports: the three ways one search code
// runs. Each search is a template over one of these, so the choice costs
// nothing in the hot loop.
//
// - SequentialPolicy: the whole iteration on the calling thread, counting
//   into SearchState with the event pump every million nodes, reporting at
//   goal leaves at once.
// - TopTreePolicy: the first levels of an iteration, recording the nodes at a
//   cut depth instead of expanding them, so that threads can take them.
// - SubtreePolicy: one such node's subtree on a thread of its own, counting
//   locally and recording the goal leaves it reaches; the calling thread
//   turns them into reports afterwards, in the order of the sequential
//   search (see parallel_iteration.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "search/node_count.h"
#include "search/report.h"
#include "search/search_state.h"

namespace tessarion {

// The blank's cells along a path, laid out as MoveStack.
using PathCells = std::array<std::int8_t, kMoveStackSize>;

// The policies are types with static members only, so that a search takes
// no argument for them; the state of the threaded ones is per thread.

struct SequentialPolicy {
  static constexpr bool kTopTree = false;
  static int Cut() { return -1; }
  static std::int8_t* MoveStack() { return SearchState.MoveStack; }
  static bool Stopped() { return SearchStopped(); }
  static void Count(int /*remaining*/) { CountNode(); }
  static void GoalLeaf(int blank) { HandleGoalLeaf(blank); }
};

// Records the nodes entered above the cut (for the node count of a run that
// ends early) and the nodes at the cut with the path to them. Runs on the
// calling thread only.
template <class Item>
struct TopTreePolicy {
  struct State {
    State(int iterationBound, int cutAt) : bound(iterationBound), cut(cutAt) {}
    int bound;
    // Nodes with this many moves left are recorded, not expanded; at least
    // 1, so that no goal leaf lies in the top tree.
    int cut;
    std::int8_t moveStack[kMoveStackSize] = {};
    // parent[i]: the node entered before node i on its path, -1 for the
    // root, for every node entered in the order of the search.
    std::vector<int> parent;
    int onPath[kMoveStackSize + 1] = {};
    std::vector<Item> items;
    std::vector<int> itemNode;
    std::vector<PathCells> itemPath;
  };
  static inline State* state = nullptr;

  static constexpr bool kTopTree = true;
  static int Cut() { return state->cut; }
  static std::int8_t* MoveStack() { return state->moveStack; }
  static bool Stopped() { return SearchState.AbortFlag.load(std::memory_order_relaxed) != 0; }
  static void Count(int remaining) {
    State& s = *state;
    s.onPath[remaining] = static_cast<int>(s.parent.size());
    s.parent.push_back(remaining + 1 == s.bound ? -1 : s.onPath[remaining + 1]);
  }
  static void GoalLeaf(int /*blank*/) {}  // cannot happen above a cut of at least 1
  static void Add(const Item& item) {
    State& s = *state;
    s.items.push_back(item);
    s.itemNode.push_back(static_cast<int>(s.parent.size()) - 1);
    PathCells path{};
    std::memcpy(path.data(), s.moveStack, sizeof s.moveStack);
    s.itemPath.push_back(path);
  }
};

// What the threads of one iteration share.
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

struct SubtreePolicy {
  struct State {
    State(SubtreeShared& iteration, bool pumps) : shared(iteration) {
      if (!pumps) nextPump = std::numeric_limits<std::uint64_t>::max();
    }
    SubtreeShared& shared;
    int subtree = 0;
    int found = 0;
    std::uint64_t nodes = 0;
    std::uint64_t nextPump = kPumpInterval;
    std::int8_t moveStack[kMoveStackSize] = {};
    std::vector<PathCells> goals;
  };
  static inline thread_local State* state = nullptr;

  static constexpr bool kTopTree = false;
  static int Cut() { return -1; }
  static std::int8_t* MoveStack() { return state->moveStack; }
  static bool Stopped() {
    const State& s = *state;
    return (s.found | SearchState.AbortFlag.load(std::memory_order_relaxed)) != 0 ||
           s.subtree > s.shared.firstGoal.load(std::memory_order_relaxed);
  }
  static void Count(int /*remaining*/) {
    State& s = *state;
    if (++s.nodes == s.nextPump) [[unlikely]] {
      s.nextPump += kPumpInterval;
      Host().ProcessEvents();
    }
  }
  static void GoalLeaf(int blank) {
    State& s = *state;
    s.moveStack[0] = static_cast<std::int8_t>(blank);
    PathCells path{};
    std::memcpy(path.data(), s.moveStack, sizeof s.moveStack);
    s.goals.push_back(path);
    if (!s.shared.stopAtGoal) return;
    s.found = 1;
    int first = s.shared.firstGoal.load(std::memory_order_relaxed);
    while (s.subtree < first && !s.shared.firstGoal.compare_exchange_weak(first, s.subtree)) {
    }
  }
};

// The entry checks of a node with the blank on `blank`: true when the search
// goes no further here, because it has stopped or because this is a goal
// leaf (which is then handled).
template <class Policy>
inline bool EndsAtEntry(int blank, int remaining) {
  if (Policy::Stopped()) return true;
  if (remaining == 0) {
    Policy::GoalLeaf(blank);
    return true;
  }
  return false;
}

// Goes into a child with `remaining` moves left, reached by a move of the
// blank from cell `blank`: counts it and records the move, then records the
// child when it lies on the cut of a top tree or expands it.
template <class Policy, class MakeItem, class ExpandChild>
inline void Enter(int blank, int remaining, MakeItem&& makeItem, ExpandChild&& expand) {
  Policy::Count(remaining);
  Policy::MoveStack()[remaining + 1] = static_cast<std::int8_t>(blank);
  if constexpr (Policy::kTopTree) {
    if (remaining == Policy::Cut()) {
      Policy::Add(makeItem());
      return;
    }
  }
  expand();
}

}  // namespace tessarion
