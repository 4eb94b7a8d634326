// Node counting with the event pump every million nodes, shared by the
// searches.
#pragma once

#include <cstdint>

#include "host.h"
#include "search/search_state.h"

namespace tessarion {

inline constexpr std::uint64_t kPumpInterval = 1'000'000;

// NodeCount at which the next pump is due. Kept in step with NodeCount so
// that the hot loop compares instead of dividing: the pump runs exactly when
// NodeCount is a multiple of kPumpInterval.
extern std::uint64_t NextPumpAt;

// Call whenever NodeCount is reset.
inline void ResetPumpSchedule() {
  NextPumpAt = (SearchState.NodeCount / kPumpInterval + 1) * kPumpInterval;
}

// Counts one entered node and handles events on every millionth.
inline void CountNode() {
  if (++SearchState.NodeCount == NextPumpAt) [[unlikely]] {
    NextPumpAt += kPumpInterval;
    Host().ProcessEvents();
  }
}

// True once the solve is finished or aborted; read at the entry of every
// search call.
inline bool SearchStopped() {
  return (SearchState.FoundFlag | SearchState.AbortFlag.load(std::memory_order_relaxed)) != 0;
}

}  // namespace tessarion
