// The progress of a long batch: positions done (of how many, when known),
// positions per second and the time left. On the status line when standard
// error is a terminal, from the first second on; otherwise, when asked for,
// as a line on standard error every so often, so that a log shows that the
// run is alive. Nothing shows while the positions are typed: when their
// number is not known and standard input is a terminal, a line drawn there
// would run into the text being typed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace tessarion::cli {

class BatchProgress {
 public:
  // `lineEvery`: when standard error is not a terminal, a line of progress
  // this often (none when zero).
  explicit BatchProgress(std::optional<std::int64_t> total,
                         std::chrono::milliseconds lineEvery = std::chrono::milliseconds(0));
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // One more position done; redraws a few times a second.
  void Advance();
  // Redraws when it is time, with no position done since.
  void Tick();

 private:
  using Clock = std::chrono::steady_clock;
  std::optional<std::int64_t> total_;
  std::chrono::milliseconds lineEvery_;
  bool typed_;
  std::int64_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point nextDraw_ = start_ + std::chrono::seconds(1);
  Clock::time_point nextLine_ = start_ + lineEvery_;
};

}  // namespace tessarion::cli
