// Each heuristic of the catalogue and its bound (bound.h): the one place
// that ties a row of kHeuristics to the code of its search. The driver runs
// the iteration of a kind's bound, the read-outs take its root's value, and
// the walking-distance table is built for the bounds that read it. A kind
// without a bound here, or a bound that lacks a piece, does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "search/bound.h"
#include "search/linear_conflict_bound.h"
#include "search/manhattan_bound.h"
#include "search/pattern_bound.h"
#include "search/walking_distance_bound.h"
#include "tessarion/catalogue.h"

namespace tessarion {

template <HeuristicKind kKind>
struct BoundFor;

template <>
struct BoundFor<HeuristicKind::kManhattan> {
  using Type = ManhattanBound;
};
template <>
struct BoundFor<HeuristicKind::kWalkingDistance> {
  using Type = WalkingDistanceBound;
};
template <>
struct BoundFor<HeuristicKind::kWdPdb555> {
  using Type = PatternBoundOf<HeuristicKind::kWdPdb555, /*walking distance*/ true>;
};
template <>
struct BoundFor<HeuristicKind::kWdPdb636> {
  using Type = PatternBoundOf<HeuristicKind::kWdPdb636, /*walking distance*/ true>;
};
template <>
struct BoundFor<HeuristicKind::kPdb78> {
  using Type = PatternBoundOf<HeuristicKind::kPdb78, /*walking distance*/ false>;
};
template <>
struct BoundFor<HeuristicKind::kLinearConflict> {
  using Type = LinearConflictBound;
};

// The bound of a kind.
template <HeuristicKind kKind>
requires Bound<typename BoundFor<kKind>::Type>
using BoundOf = typename BoundFor<kKind>::Type;

// An array of f.template operator()<kind>() over the kinds of the catalogue,
// in its order.
template <class F>
constexpr auto ForEachKind(F f) {
  return [&]<std::size_t... K>(std::index_sequence<K...>) {
    return std::array{f.template operator()<static_cast<HeuristicKind>(K)>()...};
  }
  (std::make_index_sequence<kHeuristics.size()>{});
}

// Whether the bound of a kind reads the walking-distance table.
inline constexpr auto kUsesWalkingDistance =
    ForEachKind([]<HeuristicKind kKind>() { return BoundOf<kKind>::kWalkingDistance; });

constexpr bool UsesWalkingDistance(HeuristicKind kind) {
  return kUsesWalkingDistance[static_cast<std::size_t>(kind)];
}

}  // namespace tessarion
