// Random solvable positions.
#pragma once

#include <cstdint>

#include "model/snake_board.h"

namespace tessarion {

// A linear congruential generator with the classic 15-bit output: the same
// seed gives the same numbers on every machine.
class RandomSource {
 public:
  explicit constexpr RandomSource(std::uint32_t seed = 1) : state_(seed) {}
  std::uint32_t State() const { return state_; }
  // The next number, 0..32767.
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t state_;
};

// Shuffles the board (the user's numbering) uniformly with numbers of `source`,
// then exchanges two tiles of the top row if that is needed to make
// `goal` reachable. Returns the board.
Board& RandomBoard(Board& board, GoalOrientation goal, RandomSource& source);

}  // namespace tessarion
