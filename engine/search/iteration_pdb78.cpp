#include "search/iterations.h"
#include "search/parallel_iteration.h"
#include "search/pattern_bound.h"

namespace tessarion {

template <>
void RunIterationFor<HeuristicKind::kPdb78>(SolveSession& session, const Board& internal,
                                            const Board& mirrored, bool split) {
  RunIterationOf<Pdb78Bound>(session, internal, mirrored, split);
}

}  // namespace tessarion
