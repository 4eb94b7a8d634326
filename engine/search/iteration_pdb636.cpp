#include "search/iterations.h"
#include "search/parallel_iteration.h"
#include "search/pattern_bound.h"

namespace tessarion {

template <>
void RunIterationFor<HeuristicKind::kWdPdb636>(SolveSession& session, const Board& internal,
                                               const Board& mirrored, bool split) {
  RunIterationOf<Pdb636Bound>(session, internal, mirrored, split);
}

}  // namespace tessarion
