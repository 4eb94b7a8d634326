#include "search/iterations.h"
#include "search/manhattan.h"
#include "search/parallel_iteration.h"

namespace tessarion {

template <>
void RunIterationFor<HeuristicKind::kManhattan>(SolveSession& session, const Board& internal,
                                                const Board& mirrored, bool split) {
  RunIterationOf<ManhattanBound>(session, internal, mirrored, split);
}

}  // namespace tessarion
