// The node functions of the walking distance with the 5-5-5 tables.
#include "search/iteration_for.h"

namespace tessarion {

template void RunIterationFor<HeuristicKind::kWdPdb555>(SolveSession&, const Board&, const Board&,
                                                        bool);

}  // namespace tessarion
