// A vertical move changes only the board's row state and a horizontal move
// only the mirrored board's, so a child costs one link and two distance
// reads. The mirrored board itself is not needed: the tile that moves on it
// is MirrorMap of the tile that moves on the board.
#include "search/walking_distance_search.h"

#include "search/moves.h"
#include "search/parallel_iteration.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

thread_local Board board_;
// The tables, the same for every thread; set before an iteration starts.
const std::int8_t* distances_;
const std::array<std::int16_t, 4>* upLinks_;
const std::array<std::int16_t, 4>* downLinks_;

void UseTables() {
  distances_ = WalkingDistanceTable.Distances;
  upLinks_ = WalkingDistanceTable.UpLinks.data();
  downLinks_ = WalkingDistanceTable.DownLinks.data();
}

template <class Policy>
void Expand(int blank, int last, int remaining, int state, int mirroredState) {
  if (Policy::Stopped()) return;
  if (remaining == 0) {
    Policy::GoalLeaf(blank);
    return;
  }
  const MoveList& moves = kMoveLists[blank][last + 1];
  for (int i = 0; i < moves.count; ++i) {
    const int n = moves.to[i];
    const int d = moves.dir[i];
    const int tile = board_[n];
    int childState = state, childMirrored = mirroredState;
    switch (d) {
      case kLeft: childMirrored = upLinks_[mirroredState][kMirroredRow[tile]]; break;
      case kRight: childMirrored = downLinks_[mirroredState][kMirroredRow[tile]]; break;
      case kUp: childState = upLinks_[state][kRow[tile]]; break;
      default: childState = downLinks_[state][kRow[tile]]; break;
    }
    if (distances_[childState] + distances_[childMirrored] > remaining - 1) continue;
    Policy::Count(remaining - 1);
    Policy::MoveStack()[remaining] = static_cast<std::int8_t>(blank);
    board_[blank] = static_cast<std::int8_t>(tile);
    board_[n] = 0;
    if constexpr (Policy::kTopTree) {
      if (remaining - 1 == Policy::Cut())
        Policy::Add({board_, static_cast<std::int8_t>(n), static_cast<std::int8_t>(d),
                     remaining - 1, childState, childMirrored});
      else
        Expand<Policy>(n, d, remaining - 1, childState, childMirrored);
    } else {
      Expand<Policy>(n, d, remaining - 1, childState, childMirrored);
    }
    board_[n] = static_cast<std::int8_t>(tile);
    board_[blank] = 0;
  }
}

}  // namespace

template <class Policy>
void WalkingDistanceSearch::Run(const Item& item) {
  board_ = item.board;
  Expand<Policy>(item.blank, item.last, item.remaining, item.state, item.mirroredState);
}

void SearchWalkingDistance(Board board, Board /*mirrored*/, int blank, int boardState,
                           int mirroredState, int last, int remaining) {
  UseTables();
  RunIteration<WalkingDistanceSearch>(
      {board, static_cast<std::int8_t>(blank), static_cast<std::int8_t>(last), remaining,
       boardState, mirroredState},
      false);
}

void RunWalkingDistanceIteration(const Board& internal, const Board& mirrored, bool split) {
  UseTables();
  RunIteration<WalkingDistanceSearch>(
      {internal, static_cast<std::int8_t>(BlankCell(internal)), -1, SearchState.Bound,
       WalkingDistanceIndex(internal), WalkingDistanceIndex(mirrored)},
      split);
}

}  // namespace tessarion
