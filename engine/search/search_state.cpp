#include "search/search_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tessarion {

#if defined(__EMSCRIPTEN__)
SolveSession DefaultSession;  // no constexpr std::vector there (search_state.h)
#else
constinit SolveSession DefaultSession;
#endif

SolveControl DefaultControl;

namespace {
// Lowered by tests only; read by every solve, on any thread.
std::atomic<int> boundCap{kLongestSolution};
EventSink* defaultEvents = nullptr;
}  // namespace

void SetDefaultEvents(EventSink* events) { defaultEvents = events; }

EventSink& DefaultEvents() { return defaultEvents ? *defaultEvents : NoEvents(); }

int BoundCap() { return boundCap; }

void SetBoundCap(int cap) { boundCap = std::clamp(cap, 1, kMoveStackSize - 1); }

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
