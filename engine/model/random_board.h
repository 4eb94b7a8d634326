// Random solvable positions.
#pragma once

#include <cstdint>

#include "model/board.h"

namespace tessarion {

// Seeds the generator that RandomBoard draws from.
void SeedRandom(std::uint32_t seed);
// The next pseudo-random number, 0..32767.
int RandomNumber();

// Shuffles the board (window numbering) uniformly, then exchanges two tiles
// of the top row if that is needed to make the goal of `orientation`
// reachable. Returns the board.
Board& RandomBoard(Board& board, GoalOrientation orientation);

}  // namespace tessarion
