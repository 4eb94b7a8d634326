/*
 * Asserts that walking-distance states and distances carried along equal those worked out afresh
 * from the two boards. With NDEBUG the assertions vanish, and [[maybe_unused]] keeps the idle
 * parameters from drawing warnings.
 */
#include "search/walking_distance_bound.h"

#include <cassert>

namespace tessarion {

void CheckWalkingDistanceStates([[maybe_unused]] const WalkingDistanceStates& states,
                                [[maybe_unused]] const Board& internal,
                                [[maybe_unused]] const Board& mirrored) {
  assert(states.state == WalkingDistanceIndex(internal));
  assert(states.mirroredState == WalkingDistanceIndex(mirrored));
}

void CheckWalkingDistanceCarry([[maybe_unused]] const WalkingDistanceLinks& links,
                               [[maybe_unused]] const WalkingDistanceCarry& carry,
                               [[maybe_unused]] const Board& internal,
                               [[maybe_unused]] const Board& mirrored) {
  // The states are confirmed first because they index the distances compared below.
  CheckWalkingDistanceStates(carry, internal, mirrored);
  assert(carry.distance == links.distances[carry.state]);
  assert(carry.mirroredDistance == links.distances[carry.mirroredState]);
}

}  // namespace tessarion
