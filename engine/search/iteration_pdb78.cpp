// The node functions of the 7-8 tables.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kPdb78>(SolveSession&, const Board&, const Board&,
                                                     bool);

}  // namespace tessarion
