// The node functions of the Manhattan distance.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kManhattan>(SolveSession&, const Board&, const Board&,
                                                         bool);

}  // namespace tessarion
