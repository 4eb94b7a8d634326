// The IDA* driver: the one entry into the solver.
#pragma once

#include <cstdint>

#include "model/board.h"
#include "search/search_state.h"

namespace tessarion {

// Returned by SolveBoard when the bound cap stopped a run that had reported
// nothing (only possible with a lowered cap).
inline constexpr int kNoSolutionWithinCap = -2;

// Solves the window's board (screen cells, user numbers) for the goal of
// `orientation` with the lower bound `kind`, one depth-first iteration per
// bound, the bound growing by 2. Writes every bound to the search-depth text.
// Returns -1 when the goal cannot be reached (nothing searched); otherwise
// the bound of the last iteration that ran: the optimal length in
// one-solution mode, usually the optimal length + 2 in all-solutions mode.
// When the bound would pass BoundCap(), the run ends with what has been
// reported: all-solutions mode returns the reported length + 2, a run that
// reported nothing returns kNoSolutionWithinCap.
// Throws std::invalid_argument for a board that is not a permutation of
// 0..15, a kind outside 0..4 or a kind whose tables are absent.
int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);

// An iteration runs on all search threads (SetSearchThreads) when the one
// before it entered at least this many nodes (100000 by default); tests lower
// it to split small searches too. Results are the same either way.
void SetSplitThresholdForTesting(std::uint64_t nodes);

}  // namespace tessarion
