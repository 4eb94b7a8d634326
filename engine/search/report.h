// The solution report and the goal-leaf rule that every search shares.
#pragma once

#include "model/snake_board.h"
#include "search/search_state.h"

namespace tessarion {

// Turns the path on the session's MoveStack (length a >= 0) into the user's
// tiles: writes the session's solution moves and length, adds the solution
// to its result, and sends the solution as a note of the log
// (LogKind::kSolution) and to SolutionFound.
// `board` is the position the path starts from, in the user's numbering.
void ReportSolution(SolveSession& session, const Board& board, int a, GoalOrientation goal);

// What a goal leaf does with the path already in the session's MoveStack:
// reports the first solution of the solve (and ends the run when
// `stopAtFirst`, the one-solution mode), ends an all-solutions run that has
// passed into a later iteration, or reports a further solution of the same
// length and sends a pump tick.
void HandleGoal(SolveSession& session, bool stopAtFirst);

// Whether the tables the search read are still the files that were checked.
// When one changed in place (a shared table may then have given other
// bounds), stops the solve, marks it, and notes it in the log
// (LogKind::kTableChangedInSearch; once, false from then on). Asked
// before anything is reported as the search's result, and at every pump
// tick. The calling thread only.
bool TablesAsChecked(SolveSession& session);

}  // namespace tessarion
