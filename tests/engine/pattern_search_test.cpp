// The pattern-database searches and the read-outs, with the tables of the
// cache folder that the test fixture builds once per run.
#include <gtest/gtest.h>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::RecordingEvents;

const Board kTwenty = testing::kTwentyMoves;
const Board kTwentySix = testing::kTwentySixMoves;

class PatternSearchTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    RecordingEvents quiet;
    ResetTablesForTesting();
    SetDefaultTableFolder({TESSARION_TABLE_CACHE});
    InitialiseTables();
    for (int id = 0; id < kTableCount; ++id)
      ASSERT_TRUE(TableLoaded(static_cast<TableId>(id))) << "table " << id << " not in the cache";
  }

  // Solves and returns the result, the nodes and the log.
  struct Outcome {
    int result;
    std::uint64_t nodes;
    std::vector<std::string> log;
  };
  Outcome Solve(const Board& board, GoalOrientation o, int mode, HeuristicKind kind,
                bool reference = false) {
    host.SetSolutionMode(mode);
    host.log.clear();
    const int result =
        reference ? testing::ReferenceSolveBoard(board, o, kind) : SolveBoard(board, o, kind);
    return {result, SearchState.NodeCount, host.log};
  }

  RecordingEvents host;
};

// The pinned results of every heuristic of the catalogue; one without a
// row here fails.
TEST_F(PatternSearchTest, KnownNodeCounts) {
  struct Case {
    Board board;
    int orientation;
    int mode;
    HeuristicKind kind;
    int result;
    std::uint64_t nodes;
    std::size_t solutions;
  };
  const Case cases[] = {
      {kTwenty, 1, 0, HeuristicKind::kWdPdb555, 20, 29, 1},
      {kTwenty, 1, 0, HeuristicKind::kWdPdb636, 20, 21, 1},
      {kTwenty, 1, 1, HeuristicKind::kWdPdb555, 22, 81, 1},
      {kTwenty, 1, 1, HeuristicKind::kWdPdb636, 22, 53, 1},
      {kTwentySix, 0, 0, HeuristicKind::kWdPdb555, 26, 216, 1},
      {kTwentySix, 0, 0, HeuristicKind::kWdPdb636, 26, 97, 1},
      {kTwentySix, 0, 1, HeuristicKind::kWdPdb555, 28, 954, 2},
      {kTwentySix, 0, 1, HeuristicKind::kWdPdb636, 28, 459, 2},
      {kTwenty, 1, 0, HeuristicKind::kManhattan, 20, 262, 1},
      {kTwenty, 1, 0, HeuristicKind::kWalkingDistance, 20, 108, 1},
      {kTwenty, 1, 0, HeuristicKind::kPdb78, 20, 20, 1},
      {kTwentySix, 0, 1, HeuristicKind::kManhattan, 28, 10791, 2},
      {kTwentySix, 0, 1, HeuristicKind::kWalkingDistance, 28, 4527, 2},
      {kTwentySix, 0, 1, HeuristicKind::kPdb78, 28, 321, 2},
      {kTwenty, 1, 0, HeuristicKind::kLinearConflict, 20, 117, 1},
      {kTwentySix, 0, 1, HeuristicKind::kLinearConflict, 28, 3218, 2},
  };
  for (const HeuristicInfo& h : kHeuristics) {
    bool pinned = false;
    for (const Case& c : cases) pinned |= c.kind == h.kind;
    EXPECT_TRUE(pinned) << h.name << " has no pinned node counts";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << Heuristic(c.kind).name << " mode " << c.mode);
    const Outcome out = Solve(c.board, Goal(c.orientation), c.mode, c.kind);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.nodes, c.nodes);
    EXPECT_EQ(out.log.size(), 3 * c.solutions);
  }
}

TEST_F(PatternSearchTest, EveryHeuristicReportsTheSameFirstSolution) {
  std::vector<std::pair<Board, GoalOrientation>> boards = {{kTwenty, kLowerRight},
                                                           {kTwentySix, kUpperLeft}};
  for (std::uint32_t seed = 1; seed <= 6; ++seed)
    boards.emplace_back(testing::RandomWalkBoard(Goal(seed % 2), 36, seed), Goal(seed % 2));
  for (const auto& [board, o] : boards) {
    const Outcome manhattan = Solve(board, o, 0, HeuristicKind::kManhattan);
    for (const HeuristicInfo& h : kHeuristics) {
      const Outcome out = Solve(board, o, 0, h.kind);
      EXPECT_EQ(out.result, manhattan.result) << h.name;
      EXPECT_EQ(out.log, manhattan.log) << h.name;
    }
  }
}

// The heuristics of the catalogue that read tables; with `randomBoards`
// those that finish fully random positions in a moment (all but the 5-5-5
// set, which takes seconds on some).
std::vector<HeuristicKind> WithTables(bool randomBoards = false) {
  std::vector<HeuristicKind> kinds;
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0 && !(randomBoards && h.kind == HeuristicKind::kWdPdb555))
      kinds.push_back(h.kind);
  return kinds;
}

TEST_F(PatternSearchTest, MatchesTheDirectSearchNodeForNode) {
  // The direct search ranks every child from scratch. Random walks in both
  // modes for every kind; fully random positions for the stronger ones.
  for (HeuristicKind kind : WithTables())
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
      testing::ExpectSameAsDirectSearch(
          host, kind, testing::RandomWalkBoard(Goal(seed % 2), 60, seed), Goal(seed % 2), seed / 5);
  SeedRandom(11);
  for (int i = 0; i < 3; ++i) {
    Board b{};
    RandomBoard(b, kLowerRight);
    for (HeuristicKind kind : WithTables(true))
      testing::ExpectSameAsDirectSearch(host, kind, b, kLowerRight, 0);
  }
}

// Iterations shared out among threads count the same nodes and report the
// same solutions as the direct search.
TEST_F(PatternSearchTest, ParallelIterationsMatchTheDirectSearch) {
  testing::SplitEveryIteration split;
  for (HeuristicKind kind : WithTables()) {
    testing::ExpectSameAsDirectSearch(host, kind, kTwentySix, kUpperLeft, 1);
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
      testing::ExpectSameAsDirectSearch(
          host, kind, testing::RandomWalkBoard(Goal(seed % 2), 60, seed), Goal(seed % 2), seed / 5);
  }
  SeedRandom(23);
  for (int i = 0; i < 3; ++i) {
    Board b{};
    RandomBoard(b, kLowerRight);
    for (HeuristicKind kind : WithTables(true))
      testing::ExpectSameAsDirectSearch(host, kind, b, kLowerRight, i % 2);
  }
}

TEST_F(PatternSearchTest, ReadOuts) {
  for (GoalOrientation o : {kUpperLeft, kLowerRight}) {
    for (const HeuristicInfo& h : kHeuristics)
      EXPECT_EQ(Readout(h.kind, GoalBoard(o), o, DefaultTables()), 0) << h.name;
    EXPECT_EQ(Readout(HeuristicKind::kManhattan, GoalBoard(Other(o)), o, DefaultTables()), 24);
  }
  // Every read-out is a lower bound of the solution's length.
  const int length = 20;
  for (const HeuristicInfo& h : kHeuristics)
    EXPECT_LE(Readout(h.kind, kTwenty, kLowerRight, DefaultTables()), length) << h.name;
}

// Aborts from the event pump, again and again and at different depths of a
// long solve, leave every search as it was: the next solve gives the same
// result, nodes and solutions as before them.
TEST_F(PatternSearchTest, RepeatedAbortsLeaveTheSolverReady) {
  // One of the two positions that need 80 moves: millions of nodes for
  // every heuristic. On one search thread a pump follows every millionth
  // node exactly; on two, every millionth of the calling thread, while the
  // other thread counts beside it. The 7-8 search needs only about 7 million
  // nodes, so on two threads it is stopped at the first pump only: on a busy
  // machine the other thread may take most of them.
  const Board eighty = testing::kEightyMoves;
  for (int t : {1, 2}) {
    const testing::SessionSearchThreads threads(t);
    for (const HeuristicInfo& h : kHeuristics) {
      const HeuristicKind kind = h.kind;
      SCOPED_TRACE(::testing::Message() << h.name << ", " << t << " threads");
      const Outcome before = Solve(kTwentySix, kUpperLeft, 1, kind);
      const std::vector<int> abortPoints = t == 1 ? std::vector<int>{1, 3, 2}
                                           : kind == HeuristicKind::kPdb78 ? std::vector<int>{1}
                                                                           : std::vector<int>{1, 2};
      for (int abortAt : abortPoints) {
        int pumps = 0;
        host.onPump = [&] {
          if (++pumps == abortAt) SearchState.AbortFlag = 1;
        };
        const Outcome aborted = Solve(eighty, kLowerRight, 0, kind);
        host.onPump = nullptr;
        EXPECT_EQ(SearchState.AbortFlag.load(), 1);
        EXPECT_EQ(pumps, abortAt);
        EXPECT_TRUE(aborted.log.empty());
        if (t == 1)
          EXPECT_EQ(aborted.nodes / 1'000'000, static_cast<std::uint64_t>(abortAt));
        else
          EXPECT_GE(aborted.nodes / 1'000'000, static_cast<std::uint64_t>(abortAt));
      }
      const Outcome after = Solve(kTwentySix, kUpperLeft, 1, kind);
      EXPECT_EQ(after.result, before.result);
      EXPECT_EQ(after.nodes, before.nodes);
      EXPECT_EQ(after.log, before.log);
    }
  }
}

}  // namespace
}  // namespace tessarion
