// The progress of a long batch on the status line: positions done (of how
// many, when known), positions per second and the time left. Nothing shows
// when standard error is not a terminal, nor during the first second.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tessarion::cli {

class BatchProgress {
 public:
  explicit BatchProgress(std::optional<std::int64_t> total);
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // One more position done; redraws a few times a second.
  void Advance();

 private:
  using Clock = std::chrono::steady_clock;
  std::optional<std::int64_t> total_;
  std::int64_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point nextDraw_ = start_ + std::chrono::seconds(1);
};

}  // namespace tessarion::cli
