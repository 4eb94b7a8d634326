// The node functions of the walking distance with the 6-3-6 tables.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kWdPdb636>(SolveSession&, const Board&, const Board&,
                                                        bool);

}  // namespace tessarion
