/*
 * Judges a sequence of moves in three stages, each of which prints its own verdict: the moves are
 * replayed on a board, the final board is compared with the goal, and a search from the starting
 * position gives the length of a shortest solution. A stage that fails returns at once, so the
 * tables and the search are reached only by a legal sequence that ends on the goal. The options
 * and the position are parsed before any of this, and an error there ends the command with the
 * usage status.
 */
#include <iostream>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "interrupt.h"
#include "job.h"
#include "move_text.h"
#include "options.h"
#include "output.h"
#include "table_setup.h"
#include "tessarion/tessarion.h"

namespace tessarion::cli {

// The {heuristics} placeholder is filled in by UsageText when the help is printed, so the list
// follows the table of heuristics.
const CommandHelp kCheckHelp = {
    "check", "tessarion-cli check [OPTIONS] POSITION [MOVES...]",
    "Usage: tessarion-cli check [--goal lower-right|upper-left]\n"
    "                           [--heuristic {heuristics}]\n"
    "                           [--tables DIR] [--threads N] POSITION [MOVES...]\n"
    "\n"
    "Checks a solution: plays MOVES from POSITION and tells whether they are\n"
    "legal (or which is the first that is not), whether they reach the goal and,\n"
    "when they do, whether they are optimal, which a search with the heuristic\n"
    "finds out.\n"
    "\n"
    "POSITION is one argument (\"1 2 3 ...\", quoted) or the first 16 arguments.\n"
    "MOVES are the tiles to slide in the order of play (15 14 13, or the log's\n"
    "\"| 15 | 14 | 13 |\"), or the moves of the blank: U, D, L and R for up, down,\n"
    "left and right (ULLD or U L L D). U swaps the blank with the tile above it,\n"
    "which slides down.\n"
    "\n"
    "  --goal G        lower-right (default) or upper-left: where the blank ends\n"
    "  --heuristic H   the lower bound of the search for the optimum (default wd)\n"
    "  --tables DIR    folder of the pattern-database files (see 'tessarion-cli\n"
    "                  help tables')\n"
    "  --threads N     threads that share the search, 1 to 64 (default: one per\n"
    "                  core)\n"
    "\n"
    "Exit status: 0 when the moves are legal, reach the goal and are optimal; 1\n"
    "when they are not, or the tables of the heuristic are not ready; 2 when the\n"
    "position, a move or an option is bad; 128 + the signal number when\n"
    "interrupted.\n"};

int CheckCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  // A value here is the exit status of a run that is already over, because help was printed or the
  // options were bad; no value means go on.
  if (auto done = ParseCommandLine(args, {"--goal", "--heuristic", "--tables", "--threads"}, {},
                                   kCheckHelp, parsed))
    return *done;
  GoalOrientation goal = GoalOrientation::kLowerRight;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  // Stays 0 without --threads. The option itself accepts 1 to 64, so 0 can only mean that no
  // number was given.
  int threads = 0;
  if (!GoalOption(parsed, goal) || !HeuristicOption(parsed, heuristic) ||
      !ThreadsOption(parsed, threads))
    return kExitUsage;
  Board board{};
  std::vector<Move> moves;
  if (const int status = PositionAndMoves(parsed.positional, kCheckHelp, board, moves);
      status != kExitOk)
    return status;

  // The replay changes the board in place, while the solvability test and the search below need
  // the position as it was given.
  const Board start = board;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    std::string why;
    if (!PlayMove(board, moves[i], why)) {
      // Counted from 1, as the messages of ParseMoves count. A tile move is shown as "tile 7", a
      // blank move by its letter alone.
      std::cout << "legal:    no, move " << i + 1 << " ("
                << (moves[i].blank ? moves[i].Text() : "tile " + moves[i].Text()) << "): " << why
                << '\n';
      return kExitFailure;
    }
  }
  std::cout << "legal:    yes, " << MovesCount(moves.size()) << '\n';
  // With no moves the board is still the starting position, so a position that is already the goal
  // passes here.
  if (board != GoalBoard(goal)) {
    std::cout << "goal:     not reached"
              << (IsSolvable(start, goal) ? "" : " (the position cannot reach it)") << '\n';
    return kExitFailure;
  }
  std::cout << "goal:     reached\n";

  // The least number of moves, from a search; an interrupt cuts it short.
  SetInterruptNote("aborted");
  FlushOutput();
  TableSet tables{TableFolderInUse(parsed.Value("--tables")), TableLayout::kShared};
  if (!PrepareTables(tables, heuristic)) return kExitFailure;
  SolveRequest request;
  request.board = start;
  request.goal = goal;
  request.heuristic = heuristic;
  request.threads = threads;
  SolveResult result;
  try {
    // The only solve of the command, so slot 0 is free. The job ends with the try block, which
    // stops the handler from watching its flag before the result is judged.
    Job job(0);
    result = job.Solve(request, tables);
  } catch (const std::exception& e) {
    Error() << e.what() << '\n';
    return kExitFailure;
  }
  // ExitInterrupted does not return, so an aborted search never reaches the length comparison
  // below.
  if (result.outcome == SolveResult::Outcome::kAborted) {
    SayAborted();
    ExitInterrupted();
  }
  if (result.outcome != SolveResult::Outcome::kSolved) {
    Error() << "the search for the optimum ended: " << OutcomeName(result.outcome) << '\n';
    return kExitFailure;
  }
  // The moves are known to be a solution by now, so comparing lengths is enough: 20 moves against
  // a shortest length of 18 are reported as not optimal, with 18 as the answer.
  if (static_cast<std::size_t>(result.length) == moves.size()) {
    std::cout << "optimal:  yes, no solution is shorter\n";
    return kExitOk;
  }
  std::cout << "optimal:  no, the shortest solution has "
            << MovesCount(static_cast<std::size_t>(result.length)) << '\n';
  return kExitFailure;
}

}  // namespace tessarion::cli
