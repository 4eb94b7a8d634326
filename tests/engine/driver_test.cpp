// The driver and the solution report: bounds, depth texts, log lines, the
// results as data, refusals, event pumps, aborts and the bound cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::kOneMove;
using testing::kTwentyMoves;
using testing::kTwentySixMoves;
using testing::kTwoMoves;
using testing::RecordingEvents;

// A solution is reported three ways: as three log lines (dashes, count, moves in order of play),
// in the SolutionMoves array, and as the bounds the host heard of.
TEST(SolutionReport, LinesMovesAndDepthTexts) {
  RecordingEvents host;
  ASSERT_EQ(SolveBoard(kTwentyMoves, kLowerRight, HeuristicKind::kManhattan), 20);
  ASSERT_EQ(host.log.size(), 3u);
  EXPECT_EQ(host.log[0], std::string(170, '-'));
  EXPECT_EQ(host.log[1], "20 moves:");
  EXPECT_EQ(host.log[2],
            "| 15 | 14 | 13 | 9 | 11 | 6 | 5 | 13 | 14 | 15 | 10 | 11 | 6 | 5 | 9 | 10 | 11 | "
            "7 | 8 | 12 | ");
  EXPECT_EQ(SolutionLength, 20);
  // SolutionMoves runs backwards: the first move played, 15, lies at SolutionLength - 1 = 19 and
  // the last one, 12, at 0.
  EXPECT_EQ(SolutionMoves[19], 15);
  EXPECT_EQ(SolutionMoves[0], 12);
  // The bounds begin at 2 although the Manhattan distance of this board is already 16. The
  // one-move board below begins at 1, so the first bound has the parity of the solution's length.
  EXPECT_EQ(host.started.front(), 2);
  EXPECT_EQ(host.started.back(), 20);

  host.log.clear();
  host.started.clear();
  ASSERT_EQ(SolveBoard(kOneMove, kLowerRight, HeuristicKind::kManhattan), 1);
  EXPECT_EQ(host.log[1], "1 move:");
  EXPECT_EQ(host.log[2], "| 15 | ");
  EXPECT_EQ(host.started, std::vector<int>{1});
}

// The goal position is answered with a solution of no moves, in both modes,
// without a search (a 12-move cycle around a corner is no optimal answer).
TEST(SolutionReport, GoalPositionHasTheEmptySolution) {
  RecordingEvents host;
  for (int mode = 0; mode < 2; ++mode) {
    host.log.clear();
    host.started.clear();
    host.SetSolutionMode(mode);
    EXPECT_EQ(SolveBoard(GoalBoard(kLowerRight), kLowerRight, HeuristicKind::kWalkingDistance), 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{std::string(170, '-'), "0 moves:", "| "}));
    EXPECT_TRUE(host.started.empty());
    EXPECT_EQ(SolutionLength, 0);
    const SolveResult& r = DefaultSession.result;
    EXPECT_EQ(r.finalBound, 0);
    EXPECT_EQ(r.outcome, SolveResult::Outcome::kSolved);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.solutions, std::vector<std::vector<int>>{{}});
    EXPECT_EQ(r.nodes, 0u);
  }
}

// What a solve found, as data: the length of the solutions (not the bound
// where an all-solutions run stopped), every solution in order of play.
TEST(SolutionReport, ResultsAsData) {
  RecordingEvents host;
  host.SetSolutionMode(1);
  EXPECT_EQ(SolveBoard(kTwentySixMoves, kUpperLeft, HeuristicKind::kManhattan), 28);
  // A reference, so the checks after each later solve read that solve's result.
  const SolveResult& r = DefaultSession.result;
  EXPECT_EQ(r.finalBound, 28);
  EXPECT_EQ(r.outcome, SolveResult::Outcome::kSolved);
  EXPECT_EQ(r.length, 26);
  ASSERT_EQ(r.solutions.size(), 2u);
  EXPECT_EQ(r.nodes, 10791u);
  // The array holds the solution reported last, final move first. It is reversed to match the
  // result's order of play.
  std::vector<int> last(SolutionMoves, SolutionMoves + SolutionLength);
  std::reverse(last.begin(), last.end());
  EXPECT_EQ(r.solutions.back(), last);

  host.SetSolutionMode(1);
  EXPECT_EQ(SolveBoard(kTwoMoves, kLowerRight, HeuristicKind::kManhattan), 10);
  EXPECT_EQ(r.length, 2) << "the solutions' length, not the bound where the run ended";
  EXPECT_EQ(r.finalBound, 10);
  EXPECT_EQ(r.solutions, (std::vector<std::vector<int>>{{11, 15}}));

  EXPECT_EQ(SolveBoard(GoalBoard(kUpperLeft), kLowerRight, HeuristicKind::kManhattan), -1);
  EXPECT_EQ(r.outcome, SolveResult::Outcome::kUnsolvable);
  EXPECT_EQ(r.length, -1);
  EXPECT_EQ(r.finalBound, -1);
  EXPECT_TRUE(r.solutions.empty());
}

TEST(SolutionReport, PlaybackEndsOnTheGoal) {
  RecordingEvents host;
  for (GoalOrientation o : {kUpperLeft, kLowerRight})
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      // Undoing the walk solves the board, so no solution here is longer than 30 moves. The
      // playback reads the moves the last solve left, so it has to come before the next solve.
      const Board start = testing::RandomWalkBoard(o, 30, seed);
      const int rc = SolveBoard(start, o, HeuristicKind::kManhattan);
      Board played = start;
      ASSERT_TRUE(testing::PlaySolution(played));
      EXPECT_EQ(played, GoalBoard(o));
      EXPECT_EQ(SolutionLength, rc);
    }
}

TEST(Driver, RefusesUnsolvablePositions) {
  RecordingEvents host;
  // Between the two goals all 16 cells shift in one cycle, an odd permutation, while the blank is
  // six steps from its place, an even number. Each move swaps the blank with one tile, so the two
  // parities would have to agree.
  EXPECT_EQ(SolveBoard(GoalBoard(kUpperLeft), kLowerRight, HeuristicKind::kManhattan), -1);
  Board swapped = GoalBoard(kLowerRight);
  // Swapping two tiles flips the permutation's parity and leaves the blank in place, so no moves
  // can undo it.
  std::swap(swapped[0], swapped[1]);
  EXPECT_EQ(SolveBoard(swapped, kLowerRight, HeuristicKind::kManhattan), -1);
  EXPECT_EQ(SearchState.NodeCount, 0u);
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(host.started.empty());
}

TEST(Driver, RejectsMalformedBoardsAndKinds) {
  RecordingEvents host;
  Board twice = GoalBoard(kLowerRight);
  twice[0] = 2;
  EXPECT_THROW(SolveBoard(twice, kLowerRight, HeuristicKind::kManhattan), std::invalid_argument);
  // The goal needs no search, so the exception shows that the kind is checked even when no
  // heuristic would be used.
  EXPECT_THROW(SolveBoard(GoalBoard(kLowerRight), kLowerRight, static_cast<HeuristicKind>(7)),
               std::invalid_argument);
}

TEST(Driver, PumpsAfterFurtherSolutionsOnly) {
  RecordingEvents host;
  host.SetSolutionMode(1);
  SolveBoard(kTwentySixMoves, kUpperLeft, HeuristicKind::kManhattan);
  EXPECT_EQ(host.log.size(), 6u);
  EXPECT_EQ(host.pumps, 1) << "no pump after the first solution, one after the second";
}

TEST(Driver, AbortFromAPumpEndsTheSolve) {
  // A position the Manhattan search needs millions of nodes for, on one
  // thread (the pump follows the millionth node exactly) and on two.
  const Board hard = testing::kEightyMoves;
  for (int t : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << t << " threads");
    RecordingEvents host;
    host.onPump = [] { SearchState.AbortFlag = 1; };
    const testing::SessionSearchThreads threads(t);
    SolveBoard(hard, kLowerRight, HeuristicKind::kManhattan);
    // The flag outlives the solve. The round on two threads again expects a million nodes and a
    // pump, so the flag has to be cleared before that search gets going.
    EXPECT_EQ(SearchState.AbortFlag.load(), 1);
    EXPECT_EQ(DefaultSession.result.outcome, SolveResult::Outcome::kAborted);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_GE(SearchState.NodeCount, 1'000'000u);
    if (t == 1) {
      // The upper limit holds for one thread only: a second one can go on counting nodes until it
      // sees the flag.
      EXPECT_LT(SearchState.NodeCount, 1'000'100u);
    }
    EXPECT_TRUE(host.log.empty());
  }
}

TEST(Driver, BoundCapEndsTheRunWithWhatWasReported) {
  RecordingEvents host;
  // The cap outlives a solve, so the destructor puts 83 back for later tests on every way out of
  // this one.
  struct CapReset {
    ~CapReset() { SetBoundCap(83); }
  } reset;
  host.SetSolutionMode(1);
  SetBoundCap(6);
  // The solution turns up at bound 2 and the run goes on through 4 to the cap of 6. The value
  // returned, 4, is neither the solution's length nor the last bound started.
  EXPECT_EQ(SolveBoard(kTwoMoves, kLowerRight, HeuristicKind::kManhattan), 4)
      << "shown as 2 in all-solutions mode";
  EXPECT_EQ(host.log.size(), 3u);
  EXPECT_EQ(host.started, (std::vector<int>{2, 4, 6}));

  host.log.clear();
  host.SetSolutionMode(0);
  SetBoundCap(10);
  // The board needs 20 moves, so a cap of 10 ends the run with nothing to log.
  EXPECT_EQ(SolveBoard(kTwentyMoves, kLowerRight, HeuristicKind::kManhattan), kNoSolutionWithinCap);
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace tessarion
