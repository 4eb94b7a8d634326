// The node functions of the Manhattan distance plus linear conflicts.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kLinearConflict>(SolveSession&, const Board&,
                                                              const Board&, bool);

}  // namespace tessarion
