#include "search/iterations.h"
#include "search/parallel_iteration.h"
#include "search/walking_distance_bound.h"

namespace tessarion {

template <>
void RunIterationFor<HeuristicKind::kWalkingDistance>(SolveSession& session, const Board& internal,
                                                      const Board& mirrored, bool split) {
  RunIterationOf<WalkingDistanceBound>(session, internal, mirrored, split);
}

}  // namespace tessarion
