/*
 * Solves boards by plain iterative deepening and compares the outcome with the engine's.
 * ReferenceSolveBoard turns the board into its internal form, picks one of three recursive
 * searches and repeats it with a bound two higher until FoundFlag or AbortFlag is set. The
 * searches share SearchState: they fill MoveStack from the bound down, and GoalLeaf decides at
 * slot 0 whether to report, go on or stop.
 */
#include "reference_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "recording_events.h"

#include "search/heuristic_bounds.h"
#include "tables/walking_distance.h"
#include "test_session.h"

namespace tessarion::testing {

namespace {

// SnakeOrder turns a cell into a screen position with row a / 4 and column a % 4. Tile t belongs
// in cell t, so a tile number can be passed as well. Positions 3 and 4 give 1 + 3 = 4.
int CellDistance(int i, int j) {
  const int a = SnakeOrder[i], b = SnakeOrder[j];
  return std::abs(a / 4 - b / 4) + std::abs(a % 4 - b % 4);
}

// The request of the running direct solve.
SolveRequest referenceRequest;
// Nodes whose moves the running iteration tried, and the solve's total over
// the iterations that entered a node.
std::uint64_t iterationExpanded = 0;
std::uint64_t referenceExpanded = 0;

void Count() {
  SearchState.NodeCount += 1;
  if (SearchState.NodeCount % 1000000 == 0) DefaultEvents().Pump();
}

void Report(int length) {
  ReportSolution(DefaultSession, referenceRequest.board, length, referenceRequest.goal);
}

// Children are entered only if their value fits the moves left, so with none left the board is the
// goal. The first leaf is reported and, in one-solution mode, ends the solve. Otherwise further
// leaves of that length are reported too, and the first leaf of a longer iteration only sets
// FoundFlag: after solutions at 20, a goal reached at 22 just ends the search.
void GoalLeaf(int blank) {
  SearchStateRecord& s = SearchState;
  s.MoveStack[0] = static_cast<std::int8_t>(blank);
  if (s.FoundDepth == 0) {
    s.StopTime = PerformanceCounter();
    Report(s.Bound);
    s.FoundDepth = static_cast<std::int8_t>(s.Bound);
    if (DefaultControl.solutions == SolutionMode::kOne) s.FoundFlag = 1;
    return;
  }
  if (s.FoundDepth < s.Bound) {
    s.StopTime = PerformanceCounter();
    s.FoundFlag = 1;
    return;
  }
  Report(s.Bound);
  DefaultEvents().Pump();
}

// The Manhattan distance of a board, from scratch.
int Manhattan(const Board& board) {
  int h = 0;
  for (int i = 0; i < 16; ++i)
    if (board[i] != 0) h += CellDistance(i, board[i]);
  return h;
}

// The search with a bound that is a function of the board alone, computed
// from scratch at every child (the Manhattan distance, with or without the
// linear conflicts).
void ReferenceByValue(const Board& board, int blank, int last, int remaining,
                      int (*value)(const Board&)) {
  if (SearchState.FoundFlag != 0 || SearchState.AbortFlag != 0) return;
  if (remaining == 0) {
    GoalLeaf(blank);
    return;
  }
  ++iterationExpanded;
  for (int d = 0; d < 4; ++d) {
    // Directions 0 and 1 undo each other, as do 2 and 3; just these pairs sum to 1 or 5, which
    // leaves 1 modulo 4. At the root last is -1 and nothing is skipped.
    if (last != -1 && (d + last) % 4 == 1) continue;
    const int n = NeighbourTable[blank][d];
    if (n == -1) continue;
    Board child = board;
    child[blank] = board[n];
    child[n] = 0;
    // The move itself uses up one of the remaining moves: with 5 left, a child value of 4 passes
    // and 5 is cut.
    if (value(child) >= remaining) continue;
    Count();
    // The slot gets the blank's cell before the move, so with a bound of 20 the start cell lies in
    // slot 20.
    SearchState.MoveStack[remaining] = static_cast<std::int8_t>(blank);
    ReferenceByValue(child, n, d, remaining - 1, value);
  }
}

// The tiles of one line that must leave it before the rest stand in order:
// `goals` are the places in the line where its own tiles belong, in the
// order they stand. Every subset is tried.
int LineConflicts(const std::vector<int>& goals) {
  const int n = static_cast<int>(goals.size());
  int fewest = n;
  // Each set bit of kept leaves one tile in the line. For goals 2, 0, 1 the mask 6 keeps 0 and 1
  // in rising order, so one tile must leave; an empty line gives 0.
  for (int kept = 0; kept < (1 << n); ++kept) {
    int last = -1, count = 0;
    bool ordered = true;
    for (int i = 0; i < n; ++i)
      if (kept & (1 << i)) {
        ordered &= goals[i] > last;
        last = goals[i];
        ++count;
      }
    if (ordered) fewest = std::min(fewest, n - count);
  }
  return fewest;
}

// The Manhattan distance plus two moves for every tile that must leave its
// goal row or column so that the others of the line can pass, from the
// board's screen picture.
int ManhattanPlusConflicts(const Board& board) {
  int screen[16];
  for (int i = 0; i < 16; ++i) screen[SnakeOrder[i]] = board[i];
  int h = Manhattan(board);
  for (int line = 0; line < 4; ++line) {
    std::vector<int> inRow, inColumn;
    for (int k = 0; k < 4; ++k) {
      const int rowTile = screen[line * 4 + k], columnTile = screen[k * 4 + line];
      if (rowTile != 0 && SnakeOrder[rowTile] / 4 == line) inRow.push_back(SnakeOrder[rowTile] % 4);
      if (columnTile != 0 && SnakeOrder[columnTile] % 4 == line)
        inColumn.push_back(SnakeOrder[columnTile] / 4);
    }
    // Leaving the line and coming back takes two moves across it that the Manhattan distance does
    // not contain. Row tiles step out vertically and column tiles horizontally, so the two counts
    // can be added.
    h += 2 * (LineConflicts(inRow) + LineConflicts(inColumn));
  }
  return h;
}

void ReferenceWalkingDistance(Board board, Board mirrored, int blank, int state, int mirroredState,
                              int last, int remaining) {
  if (SearchState.FoundFlag != 0) return;
  if (SearchState.AbortFlag != 0) return;
  if (remaining == 0) {
    GoalLeaf(blank);
    return;
  }
  ++iterationExpanded;
  const WalkingDistanceTableRecord& t = WalkingDistanceTable();
  const int m = MirrorMap[blank];
  for (int d = 0; d < 4; ++d) {
    if (last != -1 && (d + last) % 4 == 1) continue;
    const int n = NeighbourTable[blank][d];
    if (n == -1) continue;
    const int nm = MirrorMap[n];
    // A move changes just one of the two state numbers: directions 0 and 1 the mirrored one, 2 and
    // 3 the plain one. The links are looked up by the moving tile, so this has to come before the
    // boards change and cell n becomes 0.
    int childState = state, childMirrored = mirroredState;
    if (d == 0) childMirrored = t.UpLinks[mirroredState][mirrored[nm] / 4];
    if (d == 1) childMirrored = t.DownLinks[mirroredState][mirrored[nm] / 4];
    if (d == 2) childState = t.UpLinks[state][board[n] / 4];
    if (d == 3) childState = t.DownLinks[state][board[n] / 4];
    const int h = t.Distances[childState] + t.Distances[childMirrored];
    if (h > remaining - 1) continue;
    board[blank] = board[n];
    board[n] = 0;
    mirrored[m] = mirrored[nm];
    mirrored[nm] = 0;
    Count();
    SearchState.MoveStack[remaining] = static_cast<std::int8_t>(blank);
    ReferenceWalkingDistance(board, mirrored, n, childState, childMirrored, d, remaining - 1);
    board[n] = board[blank];
    board[blank] = 0;
    mirrored[nm] = mirrored[m];
    mirrored[m] = 0;
  }
}

// The pattern-database searches, every rank and state number computed from
// scratch on the moved boards.
struct ReferenceGrouping {
  std::vector<TileGroup> groups;
  std::vector<TableId> tables;
  bool walkingDistance;
};

// Adding the entries counts no move twice as long as each table counts its own group's moves alone
// and the groups share no tile.
int PatternSum(const Board& b, const ReferenceGrouping& grouping) {
  int sum = 0;
  for (std::size_t k = 0; k < grouping.groups.size(); ++k)
    sum += TableEntries(
        DefaultTables(),
        grouping.tables[k])[RankGroup(b, grouping.groups[k].first, grouping.groups[k].last)];
  return sum;
}

void ReferencePattern(Board board, Board mirrored, int blank, int last, int remaining,
                      const ReferenceGrouping& grouping) {
  if (SearchState.FoundFlag != 0 || SearchState.AbortFlag != 0) return;
  if (remaining == 0) {
    GoalLeaf(blank);
    return;
  }
  ++iterationExpanded;
  const int m = MirrorMap[blank];
  for (int d = 0; d < 4; ++d) {
    const int n = NeighbourTable[blank][d];
    if (n == -1) continue;
    const int nm = MirrorMap[n];
    Board childBoard = board, childMirrored = mirrored;
    childBoard[blank] = board[n];
    childBoard[n] = 0;
    childMirrored[m] = mirrored[nm];
    childMirrored[nm] = 0;
    if (grouping.walkingDistance && WalkingDistance(childBoard) > remaining - 1) continue;
    if (last != -1 && (d + last) % 4 == 1) continue;
    // The board and its mirror image must each fit; their sums are not added, since both estimate
    // the same remaining moves.
    if (PatternSum(childBoard, grouping) >= remaining) continue;
    if (PatternSum(childMirrored, grouping) >= remaining) continue;
    Count();
    SearchState.MoveStack[remaining] = static_cast<std::int8_t>(blank);
    ReferencePattern(childBoard, childMirrored, n, d, remaining - 1, grouping);
  }
}

}  // namespace

int ReferenceSolveBoard(const Board& board, GoalOrientation orientation, HeuristicKind kind) {
  SearchStateRecord& s = SearchState;
  s.FoundFlag = 0;
  s.AbortFlag = 0;
  std::fill(std::begin(s.MoveStack), std::end(s.MoveStack), 0);
  s.FoundDepth = 0;
  s.NodeCount = 0;
  referenceRequest.board = board;
  referenceRequest.goal = orientation;
  referenceRequest.heuristic = kind;
  DefaultSession.request = &referenceRequest;
  DefaultSession.tables = &DefaultTables();
  DefaultSession.events = &DefaultEvents();
  // The destructor clears the session's pointers on every return path, the early ones included.
  struct Detach {
    ~Detach() {
      DefaultSession.request = nullptr;
      DefaultSession.tables = nullptr;
      DefaultSession.events = nullptr;
    }
  } detach;
  const Board internal = ToInternalBoard(board, orientation);
  if (InversionParity(internal) == 1) return -1;
  if (internal == IdentityBoard()) {
    s.FoundFlag = 1;
    Report(0);
    return 0;
  }
  // Each move takes the blank to a cell of the other parity and its goal is cell 0, so the
  // solution length has the parity of the blank's cell. A blank on cell 7 starts at 1, one on cell
  // 4 at 2, and steps of 2 skip no possible length.
  s.Bound = 2 - BlankCell(internal) % 2;
  s.StartTime = PerformanceCounter();
  // A heuristic with tables: the sum of its tables over its tile groups, as
  // its catalogue row gives them, with the walking distance when it has it.
  const HeuristicInfo& h = Heuristic(kind);
  ReferenceGrouping grouping{{}, {}, UsesWalkingDistance(kind)};
  for (const TableId id : h.Tables()) {
    grouping.groups.push_back({Table(id).first, Table(id).last});
    grouping.tables.push_back(id);
  }
  if (h.tableCount == 0 && kind != HeuristicKind::kManhattan &&
      kind != HeuristicKind::kWalkingDistance && kind != HeuristicKind::kLinearConflict) {
    ADD_FAILURE() << "no direct search for " << h.name;
    return -2;
  }
  referenceExpanded = 0;
  do {
    const std::uint64_t before = s.NodeCount;
    iterationExpanded = 0;
    DefaultEvents().IterationStarted(s.Bound);
    if (h.tableCount > 0) {
      ReferencePattern(internal, MirrorBoard(internal), BlankCell(internal), -1, s.Bound, grouping);
    } else if (kind == HeuristicKind::kManhattan) {
      ReferenceByValue(internal, BlankCell(internal), -1, s.Bound, Manhattan);
    } else if (kind == HeuristicKind::kLinearConflict) {
      ReferenceByValue(internal, BlankCell(internal), -1, s.Bound, ManhattanPlusConflicts);
    } else {
      const Board mirrored = MirrorBoard(internal);
      ReferenceWalkingDistance(internal, mirrored, BlankCell(internal),
                               WalkingDistanceIndex(internal), WalkingDistanceIndex(mirrored), -1,
                               s.Bound);
    }
    // When every child of the root is cut, iterationExpanded is still 1 for the root itself;
    // NodeCount has not moved, so that iteration adds nothing.
    if (s.NodeCount > before) referenceExpanded += iterationExpanded;
    s.Bound += 2;
  } while (s.FoundFlag == 0 && s.AbortFlag == 0);
  // Bound was already raised after the last iteration: a solve that ends at 20 leaves 22 there and
  // returns 20.
  return s.Bound - 2;
}

SessionSearchThreads::SessionSearchThreads(int count) : threads_(count) {
  DefaultSession.threads = &threads_;
}

// Runs before threads_ is destroyed, so the session keeps no pointer to a dead member. It sets
// null, not an earlier value, so two of these must not overlap.
SessionSearchThreads::~SessionSearchThreads() { DefaultSession.threads = nullptr; }

SplitEveryIteration::SplitEveryIteration() : SessionSearchThreads(2) { Threads().SetSplitNodes(0); }

void ExpectSameAsDirectSearch(RecordingEvents& host, HeuristicKind kind, const Board& board,
                              GoalOrientation orientation, int mode) {
  SCOPED_TRACE(::testing::Message()
               << Heuristic(kind).name << ", mode " << mode << ", " << FormatPosition(board));
  // The host has to be the installed recorder, as the direct search sends its events to
  // DefaultEvents(). The mode stays set after the call.
  host.SetSolutionMode(mode);
  host.log.clear();
  const int expected = ReferenceSolveBoard(board, orientation, kind);
  // Copied now because the engine's solve leaves its counts in the same SearchState.
  const std::uint64_t expectedNodes = SearchState.NodeCount;
  const std::uint64_t expectedExpanded = referenceExpanded;
  const auto expectedLog = host.log;
  host.log.clear();
  EXPECT_EQ(SolveBoard(board, orientation, kind), expected);
  EXPECT_EQ(SearchState.NodeCount, expectedNodes);
  EXPECT_EQ(SearchState.ExpandedCount, expectedExpanded);
  EXPECT_EQ(host.log, expectedLog);
}

}  // namespace tessarion::testing
