// A vertical move changes only the board's row state and a horizontal move
// only the mirrored board's, so a child costs one link and one distance
// read; the other distance is the parent's. The mirrored board itself is not
// needed: the tile that moves on it is MirrorMap of the tile that moves on the
// board.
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
struct Nodes {
  template <int kBlank, int kLast>
  static void Expand(int remaining, int state, int mirroredState, int distance,
                     int mirroredDistance) {
    if (EndsAtEntry<Policy>(kBlank, remaining)) return;
    ForEachMove<kBlank, kLast>([&]<int kTo, int kDir>() {
      const int tile = board_[kTo];
      int childState = state, childMirrored = mirroredState;
      int childDistance = distance, childMirroredDistance = mirroredDistance;
      if constexpr (kDir == kLeft || kDir == kRight) {
        childMirrored = (kDir == kLeft ? upLinks_ : downLinks_)[mirroredState][kMirroredRow[tile]];
        childMirroredDistance = distances_[childMirrored];
      } else {
        childState = (kDir == kUp ? upLinks_ : downLinks_)[state][kRow[tile]];
        childDistance = distances_[childState];
      }
      if (childDistance + childMirroredDistance > remaining - 1) return;
      const Slide slide(board_, kBlank, kTo, tile);
      Enter<Policy>(
          kBlank, remaining - 1,
          [&] {
            return WalkingDistanceSearch::Item{board_,        static_cast<std::int8_t>(kTo),
                                               static_cast<std::int8_t>(kDir), remaining - 1,
                                               childState,    childMirrored};
          },
          [&] {
            Expand<kTo, kDir>(remaining - 1, childState, childMirrored, childDistance,
                              childMirroredDistance);
          });
    });
  }
};

}  // namespace

template <class Policy>
void WalkingDistanceSearch::Run(const Item& item) {
  board_ = item.board;
  ExpandAt<Nodes<Policy>>(item.blank, item.last, item.remaining, item.state, item.mirroredState,
                          static_cast<int>(distances_[item.state]),
                          static_cast<int>(distances_[item.mirroredState]));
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
