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
// `orientation` with the lower bound `kind`, in the session: one depth-first
// iteration per bound, the bound growing by 2, every bound written to the
// search-depth text. The session's host supplies the solution mode and the
// position reported, and gets the log lines; its event pump may set the
// session's abort flag. Several threads may solve at once, each in a
// session of its own.
// Returns -1 when the goal cannot be reached (nothing searched); 0 for the
// goal position itself (a solution of no moves, nothing searched);
// otherwise the bound of the last iteration that ran: the optimal length in
// one-solution mode, usually the optimal length + 2 in all-solutions mode.
// When the bound would pass BoundCap(), the run ends with what has been
// reported: all-solutions mode returns the reported length + 2, a run that
// reported nothing returns kNoSolutionWithinCap. The session's result holds
// the same as data.
// Throws std::invalid_argument for a board that is not a permutation of
// 0..15, a kind that does not exist or a kind whose tables are absent.
int SolveBoard(SolveSession& session, const Board& board, GoalOrientation orientation,
               HeuristicKind kind);
// The same in the window's session.
int SolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind);

// The depth the window shows after a solve that returned `solveResult` in
// solution mode `solutionMode` (0 one, 1 all): the result less 2 x the mode,
// since all-solutions mode ends in a later iteration; 0 for the goal
// position, where no iteration ran.
int ShownDepth(int solveResult, int solutionMode);

// An iteration is shared among the search threads when the one before it
// entered at least this many nodes (20000 by default); tests lower it to
// split small searches too. Results are the same either way.
void SetSplitThresholdForTesting(std::uint64_t nodes);

}  // namespace tessarion
