// The node loop of every search, written once: the loop with a bound H
// (bound.h) is the search of H's heuristic.
//
// The node functions take the blank's cell and the last direction as
// template arguments: every node's moves are known at compile time and the
// children are called directly (ExpandAt enters this web at run time).
#pragma once

#include <type_traits>

#include "search/bound.h"
#include "search/moves.h"
#include "search/walk.h"

namespace tessarion {

// What one thread's walk of one iteration works with.
template <Bound H>
struct Walk {
  typename H::Context context;
  WalkState state;
};

// A node's values travel in a register when they fit in one; larger ones by
// reference (passed by value, the compiler assembles them through the stack
// in pieces that the loads then wait for).
template <class Node>
using NodeArgument = std::conditional_t<sizeof(Node) <= 16, Node, const Node&>;

template <Bound H>
struct Nodes {
  using Node = typename H::Node;
  using Plan = typename H::Plan;

  template <int kBlank, int kLast>
  static void Expand(Walk<H>& walk, int remaining, NodeArgument<Node> node) {
    // Step 1. Entry checks. Only the goal has the value 0, and a node is
    // entered only when its value is below the moves left, so a node with
    // no moves left is a goal leaf.
    if (WalkPolicy::Stopped(walk.state)) return;
    if (remaining == 0) {
      WalkPolicy::GoalLeaf(walk.state, kBlank);
      return;
    }

    // Step 2. Each child: plan it, work out its values, and enter it when
    // they allow, with the move made on the boards.
    const auto enter = [&]<int kTo, int kDir>(const Plan& plan) TESSARION_ALWAYS_INLINE {
      Node child;
      if (!H::Child(walk.context, node, plan, remaining, child)) return;
      H::template Move<kBlank, kTo>(walk.context, plan);
#ifndef NDEBUG
      H::CheckCarried(walk.context, child);
#endif
      WalkPolicy::Enter(walk.state, kBlank, remaining - 1);
      Expand<kTo, kDir>(walk, remaining - 1, child);
      H::template Unmove<kBlank, kTo>(walk.context, plan);
    };
    if constexpr (H::kPlanAhead) {
      Plan plans[4];
      bool open[4];
      ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() TESSARION_ALWAYS_INLINE {
        open[kDir] =
            H::template PlanChild<kBlank, kTo, kDir>(walk.context, node, remaining, plans[kDir]);
      });
      ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() TESSARION_ALWAYS_INLINE {
        if (open[kDir]) enter.template operator()<kTo, kDir>(plans[kDir]);
      });
    } else {
      ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() TESSARION_ALWAYS_INLINE {
        Plan plan;
        if (H::template PlanChild<kBlank, kTo, kDir>(walk.context, node, remaining, plan))
          enter.template operator()<kTo, kDir>(plan);
      });
    }
  }
};

// Walks the subtree of a node with its blank on `blank`, reached by a move
// in direction `last` (-1 at the root), `remaining` moves left; the walk's
// context holds the node's boards.
template <Bound H>
void WalkFrom(Walk<H>& walk, int blank, int last, int remaining, const typename H::Node& node) {
  ExpandAt<Nodes<H>>(blank, last, walk, remaining, NodeArgument<typename H::Node>(node));
}

}  // namespace tessarion
