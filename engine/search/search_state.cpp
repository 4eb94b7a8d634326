/*
 * Reads a steady clock in nanoseconds, so a difference of two readings divided by the frequency
 * gives seconds.
 */
#include "search/search_state.h"

#include <chrono>

namespace tessarion {

std::int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t PerformanceFrequency() { return 1'000'000'000; }

}  // namespace tessarion
