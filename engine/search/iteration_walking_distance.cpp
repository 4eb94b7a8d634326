// The node functions of the walking distance.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kWalkingDistance>(SolveSession&, const Board&,
                                                               const Board&, bool);

}  // namespace tessarion
