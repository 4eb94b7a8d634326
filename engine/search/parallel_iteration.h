// One IDA* iteration, on the calling thread or shared among threads.
//
// Shared: the calling thread walks the first levels of the tree (the top
// tree) and records the nodes at a cut depth, in search order; the threads
// then take those subtrees in order. Afterwards the calling thread puts the
// results together as the walk of the whole iteration would have: the same
// node count, the same solutions reported in the same order. Where that
// walk would have stopped at a goal leaf, the count is the top-tree nodes
// entered up to that subtree, the subtrees up to and including it, and the
// children that the ancestors of the goal still enter once it is found (they
// return at once).
//
// Threads: every solve holds one of the search threads it shares with other
// solves (search_threads.h); an iteration takes helpers only from those that
// no solve holds, so that solves side by side do not crowd the cores, and a
// long one still gets the cores that others left idle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "search/node_loop.h"
#include "search/report.h"
#include "search/search_threads.h"

namespace tessarion {

namespace parallel_detail {

// Reports or ends the run at a goal leaf found by a subtree, as the goal
// leaf of the whole walk does, with the solution mode the iteration ran
// under.
void CommitGoal(SolveSession& session, const PathCells& path, bool stopAtGoal);

// The nodes that the ancestors of node `node` still enter after it in the
// top tree: those whose parent is on its path.
std::uint64_t EnteredAfter(const std::vector<int>& parent, int node);

// Subtrees worth having: enough for the threads to share out.
inline constexpr std::size_t kWantedSubtrees = 256;

// The first levels of an iteration, down to the nodes with `cut` moves left,
// which are recorded instead of walked. The children are worked out by the
// bound's own functions, so the values are those of the walk.
template <Bound H>
class TopTree {
 public:
  using Node = typename H::Node;
  using Context = typename H::Context;

  struct Item {
    Context context;
    Node node;
    std::int8_t blank;
    std::int8_t last;
  };

  TopTree(const std::atomic<std::int32_t>& abort, int bound, int cutAt)
      : cut(cutAt), abort_(abort), bound_(bound) {}

  // Walks the node with its blank on `blank`, reached by a move in
  // direction `last`; `context` holds its boards.
  void Walk(Context& context, int blank, int last, int remaining, const Node& node) {
    if (abort_.load(std::memory_order_relaxed) != 0) return;
    for (int d = 0; d < 4; ++d) {
      if (IsReverseMove(d, last) || NeighbourTable[blank][d] < 0) continue;
      kChildren[blank][d](*this, context, node, remaining);
    }
  }

  // Nodes with this many moves left are recorded, not walked; at least 1,
  // so that no goal leaf lies in the top tree.
  int cut;
  std::int8_t moveStack[kMoveStackSize] = {};
  // parent[i]: the node entered before node i on its path, -1 for a child of
  // the root, for every node entered in the order of the walk.
  std::vector<int> parent;
  int onPath[kMoveStackSize + 1] = {};
  std::vector<Item> items;
  std::vector<int> itemNode;
  std::vector<PathCells> itemPath;

 private:
  const std::atomic<std::int32_t>& abort_;
  int bound_;

  // Enters the child that the move from kBlank in direction kDir makes, when
  // its values allow, as the node functions do.
  template <int kBlank, int kDir>
  static void Child(TopTree& t, Context& context, const Node& node, int remaining) {
    constexpr int kTo = NeighbourTable[kBlank][kDir];
    if constexpr (kTo >= 0) {
      typename H::Plan plan;
      if (!H::template PlanChild<kBlank, kTo, kDir>(context, node, remaining, plan)) return;
      Node child;
      if (!H::Child(context, node, plan, remaining, child)) return;
      H::template Move<kBlank, kTo>(context, plan);
      t.Enter(context, kBlank, kTo, kDir, remaining - 1, child);
      H::template Unmove<kBlank, kTo>(context, plan);
    }
  }
  using ChildFunction = void (*)(TopTree&, Context&, const Node&, int);
  static constexpr auto kChildren = []<std::size_t... B>(std::index_sequence<B...>) {
    return std::array<std::array<ChildFunction, 4>, 16>{
        {{&Child<B, 0>, &Child<B, 1>, &Child<B, 2>, &Child<B, 3>}...}};
  }
  (std::make_index_sequence<16>{});

  void Enter(Context& context, int from, int blank, int last, int remaining, const Node& node) {
    onPath[remaining] = static_cast<int>(parent.size());
    parent.push_back(remaining + 1 == bound_ ? -1 : onPath[remaining + 1]);
    moveStack[remaining + 1] = static_cast<std::int8_t>(from);
    if (remaining == cut) {
      items.push_back(
          {context, node, static_cast<std::int8_t>(blank), static_cast<std::int8_t>(last)});
      itemNode.push_back(static_cast<int>(parent.size()) - 1);
      PathCells path{};
      std::copy(std::begin(moveStack), std::end(moveStack), path.begin());
      itemPath.push_back(path);
      return;
    }
    Walk(context, blank, last, remaining, node);
  }
};

}  // namespace parallel_detail

// Runs one iteration of the session's solve to its Bound from the internal
// start board and its mirrored board with the bound H, shared among threads
// when `split` and there are threads to share it.
template <Bound H>
void RunIterationOf(SolveSession& session, const Board& internal, const Board& mirrored,
                    bool split) {
  using namespace parallel_detail;
  SearchStateRecord& state = session.state;
  const int bound = state.Bound;
  const int blank = BlankCell(internal);
  Walk<H> walk;
  const typename H::Node root = H::Start(walk.context, internal, mirrored, *session.tables);
  // A request may ask for more threads than the machine has cores.
  SearchThreads& searchThreads = *session.threads;
  const int wanted =
      session.request->threads > 0 ? session.request->threads : searchThreads.Count();
  const int helpers = split && bound >= 8 ? searchThreads.TakeHelpers(
                                                wanted - 1, std::max(wanted, searchThreads.Count()))
                                          : 0;
  if (helpers == 0) {
    BeginWholeIteration(walk.state, session);
    WalkFrom(walk, blank, -1, bound, root);
    EndWholeIteration(walk.state);
    state.IterationExpanded = ExpandedNodes(walk.state);
    return;
  }
  struct Release {
    SearchThreads& threads;
    int count;
    ~Release() { threads.ReturnHelpers(count); }
  } release{searchThreads, helpers};

  // Step 1. The top tree, cut deep enough to give every thread enough work.
  std::unique_ptr<TopTree<H>> top;
  for (int cut = bound - 3;; --cut) {
    top = std::make_unique<TopTree<H>>(state.AbortFlag, bound, cut);
    typename H::Context context = walk.context;
    top->Walk(context, blank, -1, bound, root);
    if (top->items.size() >= kWantedSubtrees || cut <= 2) break;
  }
  if (state.AbortFlag.load() != 0) return;

  // Step 2. The subtrees, taken in order by every thread.
  SubtreeShared shared;
  shared.stopAtGoal = state.FoundDepth != 0 || session.Mode() == SolutionMode::kOne;
  struct Result {
    std::uint64_t nodes = 0;
    std::uint64_t expanded = 0;
    std::vector<PathCells> goals;
  };
  const int count = static_cast<int>(top->items.size());
  std::vector<Result> results(top->items.size());
  const auto work = [&](bool callingThread) {
    Walk<H> part;
    BeginSubtreeWalk(part.state, session, shared, callingThread, state.NodeCount);
    for (;;) {
      const int i = shared.next.fetch_add(1);
      if (i >= count || i > shared.firstGoal.load() || state.AbortFlag.load() != 0) break;
      const auto& item = top->items[static_cast<std::size_t>(i)];
      BeginSubtree(part.state, i, top->itemPath[static_cast<std::size_t>(i)]);
      const std::uint64_t before = part.state.nodes;
      part.context = item.context;
      WalkFrom(part, item.blank, item.last, top->cut, item.node);
      results[static_cast<std::size_t>(i)].nodes = part.state.nodes - before;
      results[static_cast<std::size_t>(i)].expanded = ExpandedNodes(part.state);
      results[static_cast<std::size_t>(i)].goals = std::move(part.state.goals);
    }
  };
  std::vector<std::thread> threads = searchThreads.StartHelpers(helpers, [&] { work(false); });
  release.count = static_cast<int>(threads.size());
  work(true);
  for (std::thread& thread : threads) thread.join();

  // Step 3. The counts and the reports of the whole walk; after an abort,
  // the nodes entered until then. The top tree's nodes above the cut, and
  // its root, had their moves tried there; the subtrees' roots in their
  // walks.
  const int first = shared.firstGoal.load();
  std::uint64_t allNodes = top->parent.size();
  std::uint64_t allExpanded = 1 + top->parent.size() - top->items.size();
  for (const Result& r : results) {
    allNodes += r.nodes;
    allExpanded += r.expanded;
  }
  if (state.AbortFlag.load() != 0) {
    state.NodeCount += allNodes;
    state.IterationExpanded = allExpanded;
    return;
  }
  if (shared.stopAtGoal && first < count) {
    const auto f = static_cast<std::size_t>(first);
    std::uint64_t nodes = static_cast<std::uint64_t>(top->itemNode[f]) + 1 +
                          EnteredAfter(top->parent, top->itemNode[f]);
    // Before subtree f, the top tree entered itemNode[f] nodes, f of them
    // subtrees; the nodes its ancestors enter after it see the stop.
    std::uint64_t expanded = 1 + static_cast<std::uint64_t>(top->itemNode[f]) - f;
    for (std::size_t i = 0; i <= f; ++i) {
      nodes += results[i].nodes;
      expanded += results[i].expanded;
    }
    state.NodeCount += nodes;
    state.IterationExpanded = expanded;
    CommitGoal(session, results[f].goals.front(), true);
    return;
  }
  state.NodeCount += allNodes;
  state.IterationExpanded = allExpanded;
  for (const Result& r : results)
    for (const PathCells& goal : r.goals) CommitGoal(session, goal, shared.stopAtGoal);
}

}  // namespace tessarion
