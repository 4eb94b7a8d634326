// The operations the window calls, under the names of its design: solve a
// board, draw a random one, start up the tables, load or build a pattern
// database, read out the lower bounds. One object that the window
// owns, over the public library only (include/tessarion/): its table set,
// the control of its solves, its random generator, the result of its last
// solve and the sink that gets the events of all of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tessarion/tessarion.h"

namespace tessarion::app {

class Pruntables {
 public:
  // The events of every operation go to `events`, which must outlive the
  // object; the tables are those of the working folder until SetTableFolder.
  explicit Pruntables(EventSink& events);
  Pruntables(const Pruntables&) = delete;
  Pruntables& operator=(const Pruntables&) = delete;

  TableSet& Tables() { return tables_; }
  const TableSet& Tables() const { return tables_; }
  // The folder of the table files from now on; the tables stay as they are.
  void SetTableFolder(TableFolder folder) { tables_.SetFolder(std::move(folder)); }

  // Gives every table its memory (only the 7-8 pair may be refused, and
  // then both are absent), seeds the generator from the clock, builds the
  // walking-distance table and loads the pattern databases whose files are
  // there (the 7-8 pair only when it has memory). Runs once; later calls do
  // nothing.
  void InitialiseTables();

  // What SolveBoard returns besides a bound.
  static constexpr int kUnsolvable = -1;
  static constexpr int kNoSolutionWithinCap = -2;
  static constexpr int kStopped = -3;  // aborted, or a table file changed

  // Solves the board (the window's numbering) for `goal`
  // with the heuristic, in the solution mode of Control(). Returns the
  // bound at which the search ended (SolveResult::finalBound: 0 for the
  // goal itself, the length, or a later bound in all-solutions mode), or
  // one of the values above. LastResult() holds the rest.
  int SolveBoard(const Board& board, GoalOrientation goal, HeuristicKind kind);
  const SolveResult& LastResult() const { return last_; }
  // The solution mode of the solves (a running one takes a change at its
  // next goal leaf) and their abort; SolveBoard clears the abort first.
  SolveControl& Control() { return control_; }
  // The largest bound of the solves (tests lower it).
  void SetBoundCap(int cap) { boundCap_ = cap; }

  // Reads the table from its file, or, unless `loadOnly`, builds and saves
  // it. Throws std::bad_alloc when there is no memory for the table or its
  // build.
  void LoadOrBuildPatternDatabase(TableId id, bool loadOnly);
  // Builds the tables in this order, as TableSet::Build.
  std::vector<TableOutcome> BuildTables(std::span<const TableId> order);
  // Absent: no memory. Loaded: its first entry is not 0.
  bool TableAbsent(TableId id) const;
  bool TableLoaded(TableId id) const { return tables_.Loaded(id); }
  // Releases the 7-8 pair; both stay absent for the rest of the run.
  void ReleaseLargeTables();

  // The value the window shows beside a heuristic: the heuristic's bound
  // for the board, -1 unless the tables its field tests are loaded
  // (heuristic_items.h).
  int Readout(HeuristicKind kind, const Board& board, GoalOrientation goal) const;

  // Shuffles the board for `goal` with the window's
  // generator (the one "Random" and the hidden benchmark draw from).
  Board& RandomBoard(Board& board, GoalOrientation goal);
  // Starts the generator again from `seed`.
  void SeedRandom(std::uint32_t seed) { generator_ = PositionGenerator(seed, kAnyGoal); }

 private:
  static constexpr GoalOrientation kAnyGoal = GoalOrientation::kLowerRight;

  EventSink& events_;
  TableSet tables_;
  SolveControl control_;
  SolveResult last_;
  PositionGenerator generator_{1, kAnyGoal};
  int boundCap_ = kBoundCap;
  bool initialised_ = false;
};

// The depth the window shows after a solve that returned `solveResult` in
// `mode`: the result less 2 in all-solutions mode, since that mode ends in a
// later iteration; 0 for the goal position, where no iteration ran.
int ShownDepth(int solveResult, SolutionMode mode);

}  // namespace tessarion::app
