// The solution report and the goal-leaf rule that every search shares.
#pragma once

#include <string>

#include "model/board.h"

namespace tessarion {

// The line of 170 dashes that frames runs and solutions in the log.
const std::string& DashLine();

// Turns the path on MoveStack (length a >= 1) into the user's tiles: writes
// SolutionMoves and SolutionLength and adds three lines to the log (a dash
// line, "N moves:" or "1 move:", and "| t1 | t2 | ... | tn | ").
// `board` is the position the path starts from, in the window's numbering.
void ReportSolution(const Board& board, int a, GoalOrientation orientation);

// What a search does at a node with no moves left (the goal): records the
// blank's cell in MoveStack[0], then reports the first solution of the solve,
// ends an all-solutions run that has passed into a later iteration, or
// reports a further solution of the same length and handles events once.
void HandleGoalLeaf(int blank);

// The same for the path already in MoveStack, with the choice between ending
// the run and going on at the first solution given (one-solution mode).
void HandleGoal(bool stopAtFirst);

}  // namespace tessarion
