// One IDA* iteration on all the search threads.
//
// The calling thread walks the first levels of the tree and records the
// nodes at a cut depth, in search order; the threads then take those
// subtrees in order. Afterwards the calling thread puts the results together
// as the sequential search would have: the same node count, the same
// solutions reported in the same order. Where the sequential search would
// have stopped at a goal leaf, the count is the top-tree nodes entered up to
// that subtree, the subtrees up to and including it, and the children that
// the ancestors of the goal still enter once it is found (they return at
// once). A Search provides an Item (the whole state of a node) and
// Run(policy, item), which expands the item's node under the policy.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "host.h"
#include "search/report.h"
#include "search/search_policy.h"

namespace tessarion {

// Threads that a solve uses (by default the machine's cores).
int SearchThreads();
// 1 makes every iteration sequential.
void SetSearchThreads(int threads);

namespace parallel_detail {

// Reports or ends the run at a goal leaf found by a subtree, as the goal
// leaf of the sequential search does, with the solution mode the iteration
// ran under.
void CommitGoal(const PathCells& path, bool stopAtGoal);

// The nodes that the ancestors of node `node` still enter after it in the
// top tree: those whose parent is on its path.
std::uint64_t EnteredAfter(const std::vector<int>& parent, int node);

// Subtrees worth having: enough for the threads to share out.
inline constexpr std::size_t kWantedSubtrees = 256;

}  // namespace parallel_detail

// Runs one iteration to SearchState.Bound from `root`, in parallel when
// `split` and there are threads to share it; otherwise sequentially.
template <class Search>
void RunIteration(const typename Search::Item& root, bool split) {
  using namespace parallel_detail;
  const int bound = SearchState.Bound;
  const int threads = SearchThreads();
  if (!split || threads <= 1 || bound < 8) {
    Search::template Run<SequentialPolicy>(root);
    return;
  }

  // Step 1. The top tree, cut deep enough to give every thread enough work.
  using TopTree = TopTreePolicy<typename Search::Item>;
  typename TopTree::State top(bound, bound - 3);
  TopTree::state = &top;
  for (;;) {
    top = typename TopTree::State(bound, top.cut);
    Search::template Run<TopTree>(root);
    if (top.items.size() >= kWantedSubtrees || top.cut <= 2) break;
    --top.cut;
  }
  TopTree::state = nullptr;
  if (SearchState.AbortFlag.load() != 0) return;

  // Step 2. The subtrees, taken in order by every thread.
  SubtreeShared shared;
  shared.stopAtGoal = SearchState.FoundDepth != 0 || Host().SelectedSolutionMode() == 0;
  struct Result {
    std::uint64_t nodes = 0;
    std::vector<PathCells> goals;
  };
  const int count = static_cast<int>(top.items.size());
  std::vector<Result> results(top.items.size());
  const auto work = [&](bool callingThread) {
    SubtreePolicy::State policy(shared, callingThread);
    SubtreePolicy::state = &policy;
    for (;;) {
      const int i = shared.next.fetch_add(1);
      if (i >= count || i > shared.firstGoal.load() || SearchState.AbortFlag.load() != 0) break;
      policy.subtree = i;
      policy.found = 0;
      policy.goals.clear();
      const std::uint64_t before = policy.nodes;
      std::copy(top.itemPath[i].begin(), top.itemPath[i].end(), policy.moveStack);
      Search::template Run<SubtreePolicy>(top.items[i]);
      results[i].nodes = policy.nodes - before;
      results[i].goals = policy.goals;
    }
    SubtreePolicy::state = nullptr;
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, false);
  work(true);
  for (std::thread& helper : helpers) helper.join();

  // Step 3. The count and the reports of the sequential search; after an
  // abort, the nodes entered until then.
  const int first = shared.firstGoal.load();
  std::uint64_t allNodes = top.parent.size();
  for (const Result& r : results) allNodes += r.nodes;
  if (SearchState.AbortFlag.load() != 0) {
    SearchState.NodeCount += allNodes;
    ResetPumpSchedule();
    return;
  }
  if (shared.stopAtGoal && first < count) {
    std::uint64_t nodes = static_cast<std::uint64_t>(top.itemNode[first]) + 1 +
                          EnteredAfter(top.parent, top.itemNode[first]);
    for (int i = 0; i <= first; ++i) nodes += results[i].nodes;
    SearchState.NodeCount += nodes;
    ResetPumpSchedule();
    CommitGoal(results[first].goals.front(), true);
    return;
  }
  SearchState.NodeCount += allNodes;
  ResetPumpSchedule();
  for (const Result& r : results)
    for (const PathCells& goal : r.goals) CommitGoal(goal, shared.stopAtGoal);
}

}  // namespace tessarion
