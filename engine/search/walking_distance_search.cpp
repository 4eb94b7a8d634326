// A vertical move changes only the board's row state and a horizontal move
// only the mirrored board's, so a child costs one link and two distance
// reads. The mirrored board itself is not needed: the tile that moves on it
// is MirrorMap of the tile that moves on the board.
#include "search/walking_distance_search.h"

#include <array>
#include <utility>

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

// The blank's cell and the last direction are template arguments, so that
// every node knows its moves, their directions and which state they change
// at compile time, and calls its children directly.
template <class Policy, int kBlank, int kLast>
void Expand(int remaining, int state, int mirroredState, int distance, int mirroredDistance);

template <class Policy, int kBlank, int kTo, int kDir>
inline void TryChild(int remaining, int state, int mirroredState, int distance,
                     int mirroredDistance) {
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
  Policy::Count(remaining - 1);
  Policy::MoveStack()[remaining] = static_cast<std::int8_t>(kBlank);
  board_[kBlank] = static_cast<std::int8_t>(tile);
  board_[kTo] = 0;
  if constexpr (Policy::kTopTree) {
    if (remaining - 1 == Policy::Cut())
      Policy::Add({board_, static_cast<std::int8_t>(kTo), static_cast<std::int8_t>(kDir),
                   remaining - 1, childState, childMirrored});
    else
      Expand<Policy, kTo, kDir>(remaining - 1, childState, childMirrored, childDistance,
                                childMirroredDistance);
  } else {
    Expand<Policy, kTo, kDir>(remaining - 1, childState, childMirrored, childDistance,
                              childMirroredDistance);
  }
  board_[kTo] = static_cast<std::int8_t>(tile);
  board_[kBlank] = 0;
}

template <class Policy, int kBlank, int kLast>
void Expand(int remaining, int state, int mirroredState, int distance, int mirroredDistance) {
  if (Policy::Stopped()) return;
  if (remaining == 0) {
    Policy::GoalLeaf(kBlank);
    return;
  }
  static constexpr MoveList kMoves = kMoveLists[kBlank][kLast + 1];
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (TryChild<Policy, kBlank, kMoves.to[I], kMoves.dir[I]>(remaining, state, mirroredState,
                                                          distance, mirroredDistance),
     ...);
  }(std::make_index_sequence<kMoves.count>{});
}

// Expand<Policy, blank, last> for a blank and last direction known at run
// time.
template <class Policy>
void ExpandFrom(int blank, int last, int remaining, int state, int mirroredState) {
  using Entry = void (*)(int, int, int, int, int);
  static constexpr auto kEntries = []<std::size_t... B>(std::index_sequence<B...>) {
    return std::array<std::array<Entry, 5>, 16>{
        {{&Expand<Policy, B, -1>, &Expand<Policy, B, 0>, &Expand<Policy, B, 1>,
          &Expand<Policy, B, 2>, &Expand<Policy, B, 3>}...}};
  }(std::make_index_sequence<16>{});
  kEntries[blank][last + 1](remaining, state, mirroredState, distances_[state],
                            distances_[mirroredState]);
}

}  // namespace

template <class Policy>
void WalkingDistanceSearch::Run(const Item& item) {
  board_ = item.board;
  ExpandFrom<Policy>(item.blank, item.last, item.remaining, item.state, item.mirroredState);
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
