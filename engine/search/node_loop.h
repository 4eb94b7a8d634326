// The node loop of every search, written once.
//
// A search is this loop with a bound H: H says what a node carries down
// (H::Node), what the running walk keeps beside it (H::Context: the boards,
// changed in place and restored, and the tables), and how a child's value
// comes from its parent's:
//   H::PlanChild<blank, to, direction>(context, node, remaining, plan): the
//     first look at the child that the move from `blank` to `to` makes;
//     false when that already prunes it. May start fetching table entries.
//   H::Child(context, node, plan, remaining, child): the child's values;
//     false when they prune it.
//   H::Move<blank, to>(context, plan) and H::Unmove: make the move on the
//     boards and take it back. (Not a scope guard: a walk that an exception
//     leaves is given up with its boards, and guards would cost every node
//     a cleanup path.)
//   H::kPlanAhead: plan every child before testing the first, so that the
//     table entries of all children are fetched together.
//   H::CheckCarried(context, node): checks builds compare the carried
//     values with their computation from scratch.

// The node functions take the blank's cell and the last direction as
// template arguments: every node's moves are known at compile time and the
// children are called directly (ExpandAt enters this web at run time).
#pragma once

#include <type_traits>

#include "search/moves.h"
#include "search/walk.h"

namespace tessarion {

// What one thread's walk of one iteration works with.
template <class H>
struct Walk {
  typename H::Context context;
  WalkState state;
};

// A node's values travel in a register when they fit in one; larger ones by
// reference (passed by value, the compiler assembles them through the stack
// in pieces that the loads then wait for).
template <class Node>
using NodeArgument = std::conditional_t<sizeof(Node) <= 16, Node, const Node&>;

template <class H>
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
template <class H>
void WalkFrom(Walk<H>& walk, int blank, int last, int remaining, const typename H::Node& node) {
  ExpandAt<Nodes<H>>(blank, last, walk, remaining, NodeArgument<typename H::Node>(node));
}

}  // namespace tessarion
