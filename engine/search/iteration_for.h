// The definition of RunIterationFor (iterations.h), for the iteration files:
// the node loop and the shared iteration with the kind's bound.
#pragma once

#include "search/heuristic_bounds.h"
#include "search/iterations.h"
#include "search/parallel_iteration.h"

namespace tessarion {

template <HeuristicKind kKind>
void RunIterationFor(SolveSession& session, const Board& internal, const Board& mirrored,
                     bool split) {
  RunIterationOf<BoundOf<kKind>>(session, internal, mirrored, split);
}

}  // namespace tessarion
