// What a bound is: the one thing that makes a heuristic of the search.
//
// The node loop (node_loop.h), the shared iteration (parallel_iteration.h)
// and the read-outs take a bound type H and nothing else of a heuristic. H
// says what a node carries down (H::Node), what the running walk keeps
// beside it (H::Context: the boards, changed in place and restored, and the
// tables), and how a child's value comes from its parent's:
//   H::Start(context, internal, mirrored, tables): the root's node from
//     scratch; the context takes the boards.
//   H::PlanChild<blank, to, direction>(context, node, remaining, plan): the
//     first look at the child that the move from `blank` to `to` makes;
//     false when that already prunes it. May start fetching table entries.
//   H::Child(context, node, plan, remaining, child): the child's values;
//     false when they prune it.
//   H::Move<blank, to>(context, plan) and H::Unmove: make the move on the
//     boards and take it back. (Not a scope guard: a walk that an exception
//     leaves is given up with its boards, and guards would cost every node
//     a cleanup path.)
//   H::Value(context, node): the node's lower bound, the least number of
//     moves it can still need; a child is entered when its value is below
//     the moves left. The read-out of a position is its root's value.
//   H::CheckCarried(context, node): checks builds compare the carried
//     values with their computation from scratch.
//   H::kPlanAhead: plan every child before testing the first, so that the
//     table entries of all children are fetched together.
//   H::kWalkingDistance: whether the bound reads the walking-distance table,
//     which is then built before the search starts (Start reads it).
// The concept below states all of it; the places that instantiate a bound
// require it, so that a missing or mistyped piece stops the build there.
#pragma once

#include <concepts>
#include <type_traits>

#include "model/snake_board.h"
#include "tessarion/tables.h"

namespace tessarion {

template <class H>
concept Bound = std::is_trivially_copyable_v<typename H::Node> &&
    std::is_trivially_copyable_v<typename H::Plan> &&
    std::is_copy_constructible_v<typename H::Context> &&
    std::same_as<decltype(H::kPlanAhead), const bool> &&
    std::same_as<decltype(H::kWalkingDistance), const bool> &&
    requires(typename H::Context& context, const typename H::Context& walked,
             const typename H::Node& node, typename H::Node& child, typename H::Plan& plan,
             const typename H::Plan& planned, const Board& board, const TableSet& tables,
             int remaining) {
  { H::Start(context, board, board, tables) } -> std::same_as<typename H::Node>;
  // Blank on snake cell 1, the tile to its left on cell 0.
  { H::template PlanChild<1, 0, kLeft>(walked, node, remaining, plan) } -> std::same_as<bool>;
  { H::Child(walked, node, planned, remaining, child) } -> std::same_as<bool>;
  { H::template Move<1, 0>(context, planned) } -> std::same_as<void>;
  { H::template Unmove<1, 0>(context, planned) } -> std::same_as<void>;
  { H::Value(walked, node) } -> std::same_as<int>;
  { H::CheckCarried(walked, node) } -> std::same_as<void>;
};

}  // namespace tessarion
