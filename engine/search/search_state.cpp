#include "search/search_state.h"

#include <chrono>

namespace tessarion {

std::int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t PerformanceFrequency() { return 1'000'000'000; }

std::int64_t ElapsedMilliseconds(std::int64_t start, std::int64_t stop) {
  return (stop - start) * 1000 / PerformanceFrequency();
}

}  // namespace tessarion
