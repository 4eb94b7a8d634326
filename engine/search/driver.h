// The IDA* driver: the one entry into the search.
#pragma once

#include <cstdint>

#include "model/snake_board.h"
#include "search/search_state.h"

namespace tessarion {

// Returned by SolveBoard when the bound cap stopped a run that had reported
// nothing (only possible with a lowered cap).
inline constexpr int kNoSolutionWithinCap = -2;

// Solves the request in the session with the tables of `tables`: one
// depth-first iteration per bound, the bound growing by 2, every bound told
// as an iteration started. The events get the log lines, the solutions, the
// iterations and the pump ticks; the request's control (or the session's
// AbortFlag) stops the run.
// Returns -1 when the goal cannot be reached (nothing searched); 0 for the
// goal position itself (a solution of no moves, nothing searched);
// otherwise the bound of the last iteration that ran: the optimal length in
// one-solution mode, usually the optimal length + 2 in all-solutions mode.
// When the bound would pass the request's bound cap, the run ends with what has been
// reported: all-solutions mode returns the reported length + 2, a run that
// reported nothing returns kNoSolutionWithinCap. The session's result holds
// the same as data.
// Throws std::invalid_argument for a board that is not a permutation of
// 0..15, a kind that does not exist or a kind whose tables have no memory
// in `tables` (memory that holds no table reads as zeros: a weaker bound,
// the same solutions).
int SolveBoard(SolveSession& session, const SolveRequest& request, const TableSet& tables,
               EventSink& events);

}  // namespace tessarion
