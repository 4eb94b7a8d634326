// A vertical move changes only the board's row state and a horizontal move
// only the mirrored board's, so a child costs one link and two distance
// reads. The mirrored board itself is not needed: the tile that moves on it
// is MirrorMap of the tile that moves on the board.
#include "search/walking_distance_search.h"

#include "search/moves.h"
#include "search/node_count.h"
#include "search/report.h"
#include "tables/walking_distance.h"

namespace tessarion {

namespace {

Board board_;
const std::int8_t* distances_;
const std::array<std::int16_t, 4>* upLinks_;
const std::array<std::int16_t, 4>* downLinks_;

void Expand(int blank, int last, int remaining, int state, int mirroredState) {
  if (SearchStopped()) return;
  if (remaining == 0) {
    HandleGoalLeaf(blank);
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
    CountNode();
    SearchState.MoveStack[remaining] = static_cast<std::int8_t>(blank);
    board_[blank] = static_cast<std::int8_t>(tile);
    board_[n] = 0;
    Expand(n, d, remaining - 1, childState, childMirrored);
    board_[n] = static_cast<std::int8_t>(tile);
    board_[blank] = 0;
  }
}

}  // namespace

void SearchWalkingDistance(Board board, Board /*mirrored*/, int blank, int boardState,
                           int mirroredState, int last, int remaining) {
  board_ = board;
  distances_ = WalkingDistanceTable.Distances;
  upLinks_ = WalkingDistanceTable.UpLinks.data();
  downLinks_ = WalkingDistanceTable.DownLinks.data();
  Expand(blank, last, remaining, boardState, mirroredState);
}

}  // namespace tessarion
