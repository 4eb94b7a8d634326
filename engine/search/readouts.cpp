/*
 * Evaluates a heuristic's bound once, at the root of a position, without searching. An array with
 * one compiled root evaluation per HeuristicKind turns the run-time kind into a direct call.
 * BoundValue tests nothing itself, so callers run CheckReadoutArguments first.
 */
#include "search/readouts.h"

#include <stdexcept>
#include <string>

#include "search/heuristic_bounds.h"

namespace tessarion {

namespace {

// The value of the bound at the root, as its search starts it.
template <Bound H>
int RootValue(const Board& internal, const TableSet& tables) {
  typename H::Context context;
  const typename H::Node root = H::Start(context, internal, MirrorBoard(internal), tables);
  return H::Value(context, root);
}

using ValueFunction = int (*)(const Board&, const TableSet&);
constexpr auto kRootValues =
    ForEachKind([]<HeuristicKind kKind>() -> ValueFunction { return &RootValue<BoundOf<kKind>>; });

}  // namespace

void CheckReadoutArguments(HeuristicKind kind, const Board& board) {
  if (!IsPermutation(board))
    throw std::invalid_argument("the board must hold each of 0 to 15 once");
  if (!IsHeuristicKind(kind))
    throw std::invalid_argument("heuristic " + std::to_string(static_cast<int>(kind)) +
                                " does not exist");
}

int BoundValue(HeuristicKind kind, const Board& board, GoalOrientation goal,
               const TableSet& tables) {
  // The kind is used as the index with no range test, so it must already have passed
  // IsHeuristicKind.
  return kRootValues[static_cast<std::size_t>(kind)](ToInternalBoard(board, goal), tables);
}

}  // namespace tessarion
