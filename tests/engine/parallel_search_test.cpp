// Iterations shared among threads, and solves side by side in sessions of
// their own: the same results as one walk on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "known_boards.h"
#include "recording_events.h"
#include "reference_search.h"
#include "test_session.h"

namespace tessarion {
namespace {

using testing::kTwentyMoves;
using testing::kTwentySixMoves;
using testing::RecordingEvents;

// Iterations shared out among threads count the same nodes and report the
// same solutions in the same order as the direct search: first goals in any
// subtree, several solutions in all-solutions mode, later iterations. (The
// heuristics with tables are compared in pattern_search_test.cpp.)
TEST(ParallelSearch, HeuristicsWithoutTablesMatchTheDirectSearch) {
  testing::SplitEveryIteration split;
  RecordingEvents host;
  for (const HeuristicInfo& h : kHeuristics) {
    if (h.tableCount > 0) continue;
    const HeuristicKind kind = h.kind;
    testing::ExpectSameAsDirectSearch(host, kind, kTwentySixMoves, kUpperLeft, 1);
    testing::ExpectSameAsDirectSearch(host, kind, kTwentyMoves, kLowerRight, 0);
    for (GoalOrientation o : {kUpperLeft, kLowerRight})
      for (int mode = 0; mode < 2; ++mode)
        for (std::uint32_t seed = 1; seed <= 10; ++seed)
          testing::ExpectSameAsDirectSearch(
              host, kind, testing::RandomWalkBoard(o, 40, seed * 13 + mode), o, mode);
  }
}

// When the system refuses a search thread, the iteration goes on with the
// threads that started, at worst the calling thread alone: same results,
// and no end of the program ("terminate called ..." once).
TEST(ParallelSearch, ThreadsThatCannotStartAreDoneWithout) {
  testing::SplitEveryIteration split;
  RecordingEvents host;
  for (int failing : {1, 1000}) {
    SCOPED_TRACE(::testing::Message() << failing << " thread starts fail");
    split.Threads().FailStartsForTesting(failing);
    testing::ExpectSameAsDirectSearch(host, HeuristicKind::kWalkingDistance, kTwentySixMoves,
                                      kUpperLeft, 1);
    testing::ExpectSameAsDirectSearch(host, HeuristicKind::kManhattan,
                                      testing::RandomWalkBoard(kLowerRight, 40, 99), kLowerRight,
                                      0);
  }
  split.Threads().FailStartsForTesting(0);
}

// Solves given the same search threads share them: each holds one, and
// helpers come only from the others. Threads of another object are not
// touched; a solve given none has threads of its own while it runs.
TEST(ParallelSearch, SearchThreadsAreSharedByTheSolvesGivenThem) {
  SearchThreads shared(3);
  SearchThreads* given = &shared;
  {
    const SolveThreadHold first(given);
    const SolveThreadHold second(given);
    EXPECT_EQ(given, &shared);
    EXPECT_EQ(shared.TakeHelpers(4, shared.Count()), 1);
    EXPECT_EQ(shared.TakeHelpers(1, shared.Count()), 0);
    SearchThreads other(3);
    EXPECT_EQ(other.TakeHelpers(4, other.Count()), 3);
    other.ReturnHelpers(3);
    shared.ReturnHelpers(1);
  }
  EXPECT_EQ(shared.TakeHelpers(4, shared.Count()), 3) << "every hold has ended";
  shared.ReturnHelpers(3);

  SearchThreads* none = nullptr;
  {
    const SolveThreadHold own(none);
    ASSERT_NE(none, nullptr);
    EXPECT_GE(none->Count(), 1);
    EXPECT_EQ(none->TakeHelpers(none->Count(), none->Count()), none->Count() - 1);
    none->ReturnHelpers(none->Count() - 1);
    EXPECT_EQ(shared.TakeHelpers(4, shared.Count()), 3) << "the shared ones are not held";
    shared.ReturnHelpers(3);
  }
  EXPECT_EQ(none, nullptr);
}

// Solves side by side, each in a session of its own with its own host, give
// what each gives alone in the window's session: the same log lines, node
// counts and results, whatever the others do meanwhile (one of them is
// aborted from its own pump), and the window's session is not touched.
TEST(ParallelSearch, SessionsSideBySide) {
  testing::SplitEveryIteration split;
  struct Job {
    Board board;
    GoalOrientation orientation;
    int mode;
    HeuristicKind kind;
  };
  std::vector<Job> jobs;
  for (std::uint32_t seed = 1; seed <= 6; ++seed)
    jobs.push_back({testing::RandomWalkBoard(Goal(seed % 2), 38, seed), Goal(seed % 2),
                    static_cast<int>(seed / 2 % 2),
                    seed % 3 ? HeuristicKind::kWalkingDistance : HeuristicKind::kManhattan});
  jobs.push_back({kTwentySixMoves, kUpperLeft, 1, HeuristicKind::kManhattan});

  struct Alone {
    int returned;
    std::uint64_t nodes;
    std::vector<std::string> log;
  };
  std::vector<Alone> alone;
  {
    RecordingEvents host;
    for (const Job& job : jobs) {
      host.SetSolutionMode(job.mode);
      host.log.clear();
      const int returned = SolveBoard(job.board, job.orientation, job.kind);
      alone.push_back({returned, SearchState.NodeCount, host.log});
    }
  }
  SearchState.NodeCount = 12345;

  const Board hard = testing::kEightyMoves;
  RecordingEvents abortedHost(false);
  SolveSession aborted;
  aborted.threads = &split.Threads();
  SolveControl abortedControl;
  abortedHost.onPump = [&] { abortedControl.abort = true; };
  SolveRequest abortedRequest{hard, kLowerRight, HeuristicKind::kManhattan};
  abortedRequest.control = &abortedControl;

  std::vector<std::unique_ptr<RecordingEvents>> hosts;
  std::vector<std::unique_ptr<SolveSession>> sessions;
  std::vector<SolveRequest> requests;
  std::vector<std::thread> threads;
  std::vector<int> returned(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    hosts.push_back(std::make_unique<RecordingEvents>(false));
    sessions.push_back(std::make_unique<SolveSession>());
    sessions.back()->threads = &split.Threads();
    SolveRequest request{jobs[i].board, jobs[i].orientation, jobs[i].kind};
    request.solutions = static_cast<SolutionMode>(jobs[i].mode);
    requests.push_back(request);
  }
  const TableSet none{TableFolder{}};
  threads.emplace_back([&] { SolveBoard(aborted, abortedRequest, none, abortedHost); });
  for (std::size_t i = 0; i < jobs.size(); ++i)
    threads.emplace_back(
        [&, i] { returned[i] = SolveBoard(*sessions[i], requests[i], none, *hosts[i]); });
  for (std::thread& t : threads) t.join();

  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "job " << i);
    EXPECT_EQ(returned[i], alone[i].returned);
    EXPECT_EQ(sessions[i]->state.NodeCount, alone[i].nodes);
    EXPECT_EQ(hosts[i]->log, alone[i].log);
    EXPECT_EQ(sessions[i]->result.outcome, SolveResult::Outcome::kSolved);
  }
  EXPECT_EQ(aborted.result.outcome, SolveResult::Outcome::kAborted);
  EXPECT_EQ(SearchState.NodeCount, 12345u) << "the window's session stays as it was";
}

}  // namespace
}  // namespace tessarion

namespace tessarion {
namespace {

// Positions at most `moves` moves from the goal: quick searches.
std::vector<Board> NearPositions(int count, std::uint32_t seed, std::uint64_t moves) {
  PositionGenerator generator(seed, GoalOrientation::kLowerRight);
  std::vector<Board> boards;
  for (int i = 0; i < count; ++i) boards.push_back(generator.NextWalk(moves));
  return boards;
}

// A client of the library's batch: its items in, every delivery recorded.
struct RecordingBatch final : BatchClient {
  std::vector<BatchItem> items;
  std::size_t next = 0;
  std::vector<std::uint64_t> indexes;
  std::vector<std::optional<SolveResult>> results;
  std::vector<std::string> failures;
  std::function<void(std::uint64_t)> afterEach;

  BatchItem Next() override { return next < items.size() ? items[next++] : BatchItem{}; }
  void Finished(std::uint64_t index, const SolveResult* result, std::string_view failure) override {
    indexes.push_back(index);
    results.push_back(result ? std::optional<SolveResult>(*result) : std::nullopt);
    failures.emplace_back(failure);
    if (afterEach) afterEach(index);
  }
};

// Many positions on one to four jobs: each result that of Solve, in input
// order; an item passed on and a board that is no position come back in
// their places.
TEST(Batch, DeliversEachResultOfSolveInInputOrder) {
  const std::vector<Board> boards = NearPositions(40, 7, 40);
  Board twice = kTwentyMoves;
  twice[0] = twice[1];
  const TableSet none{TableFolder{}};
  for (const int jobs : {1, 2, 4}) {
    SCOPED_TRACE(jobs);
    RecordingBatch client;
    for (const Board& b : boards) client.items.push_back({BatchItem::Kind::kPosition, b});
    client.items.insert(client.items.begin() + 3, {BatchItem::Kind::kPassOn, {}});
    client.items.insert(client.items.begin() + 5, {BatchItem::Kind::kPosition, twice});
    BatchRequest request;
    request.heuristic = HeuristicKind::kWalkingDistance;
    request.jobs = jobs;
    const BatchSummary summary = SolveBatch(request, none, client);
    EXPECT_EQ(summary.end, BatchSummary::End::kInputEnded);
    ASSERT_EQ(summary.items, client.items.size());
    for (std::size_t i = 0; i < client.items.size(); ++i) {
      EXPECT_EQ(client.indexes[i], i);
      if (i == 3) {
        EXPECT_FALSE(client.results[i]) << "passed on";
        EXPECT_EQ(client.failures[i], "");
      } else if (i == 5) {
        EXPECT_FALSE(client.results[i]);
        EXPECT_EQ(client.failures[i], "the board must hold each of 0 to 15 once");
      } else {
        const SolveResult one =
            Solve({client.items[i].board, GoalOrientation::kLowerRight, request.heuristic, 1});
        ASSERT_TRUE(client.results[i]);
        EXPECT_EQ(client.results[i]->solutions, one.solutions);
        EXPECT_EQ(client.results[i]->nodes, one.nodes);
      }
    }
  }
}

// The caller's stop: what one job would deliver, the items before the first
// that is not finished, and that one with the outcome kAborted.
TEST(Batch, AStopDeliversWhatOneJobWould) {
  const std::vector<Board> boards = NearPositions(400, 8, 40);
  const TableSet none{TableFolder{}};
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::atomic<bool> stop{false};
    RecordingBatch client;
    for (const Board& b : boards) client.items.push_back({BatchItem::Kind::kPosition, b});
    client.afterEach = [&](std::uint64_t index) {
      if (index == 4) stop = true;
    };
    BatchRequest request;
    request.heuristic = HeuristicKind::kManhattan;
    request.jobs = jobs;
    request.abort = &stop;
    const BatchSummary summary = SolveBatch(request, none, client);
    EXPECT_EQ(summary.end, BatchSummary::End::kAborted);
    ASSERT_GE(client.results.size(), 5u);
    ASSERT_LT(client.results.size(), boards.size());
    for (std::size_t i = 0; i < client.results.size(); ++i) {
      EXPECT_EQ(client.indexes[i], i);
      ASSERT_TRUE(client.results[i]);
      const bool last = i + 1 == client.results.size();
      if (!last) {
        EXPECT_EQ(client.results[i]->outcome, SolveResult::Outcome::kSolved);
      }
    }
  }
}

}  // namespace
}  // namespace tessarion
