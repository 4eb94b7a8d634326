// One IDA* iteration with the bound of each heuristic (heuristic_bounds.h).
// The node functions of each are compiled in a file of their own,
// iteration_<name>.cpp, which instantiates RunIterationFor for its kind and
// which the build finds by its name, so that a build shares them among the
// cores; the driver finds them by the heuristic's place in the catalogue.
#pragma once

#include "model/snake_board.h"
#include "search/search_state.h"

namespace tessarion {

// Runs the iteration of the session's solve to its Bound from the internal
// start board and its mirrored board, shared among threads when `split`.
template <HeuristicKind kKind>
void RunIterationFor(SolveSession& session, const Board& internal, const Board& mirrored,
                     bool split);

}  // namespace tessarion
