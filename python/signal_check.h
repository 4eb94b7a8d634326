// Ctrl-C for searches that run on the calling thread.
//
// A search runs on the thread that called the module, without the GIL, and
// hands the GIL back only for a moment at its pump ticks (every million
// nodes: 7 to 75 ms with the slowest heuristic) and, in a batch, between
// positions (at most every 20 ms). There Python runs its pending signal
// handlers; when one raises (KeyboardInterrupt for Ctrl-C) the abort flag
// stops the search and the exception goes up once it has ended. A short call
// thus costs no thread and no wait: the work is the whole cost.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tessarion/events.h"

namespace tessarion::python {

class SignalCheck {
 public:
  explicit SignalCheck(std::atomic<bool>& abort) : abort_(abort) {}
  SignalCheck(const SignalCheck&) = delete;
  SignalCheck& operator=(const SignalCheck&) = delete;

  // A call made with the GIL at most every tenth of a second, at the checks
  // below (a batch's progress callback). When it raises, the batch stops
  // as for Ctrl-C.
  void SetProgress(std::function<void()> progress) { progress_ = std::move(progress); }

  // Without the GIL: takes it, runs the pending signal handlers and the
  // progress call when one is due, and when one raised keeps its exception
  // and sets the abort flag. Python runs handlers on its main thread only;
  // elsewhere this costs the GIL's round trip and finds nothing.
  void Check();
  // The same, at most once a slice: for loops of short searches.
  void CheckNowAndThen();
  // With the GIL: throws the kept exception, if any.
  void Rethrow();
  // With the GIL: the progress call once more, at the end.
  void FinalProgress();

 private:
  std::atomic<bool>& abort_;
  std::optional<pybind11::error_already_set> raised_;
  std::function<void()> progress_;
  std::chrono::steady_clock::time_point next_{};
  std::chrono::steady_clock::time_point nextProgress_{};
};

// The events of a search on the calling thread: signals at each pump tick,
// and the node count of each iteration when asked for.
class SearchEvents : public EventSink {
 public:
  explicit SearchEvents(SignalCheck& check,
                        std::vector<std::pair<int, std::uint64_t>>* iterations = nullptr)
      : check_(check), iterations_(iterations) {}

  void Pump() override { check_.Check(); }
  void IterationFinished(int bound, std::uint64_t nodes) override;

 private:
  SignalCheck& check_;
  // Each iteration's bound and the nodes it generated.
  std::vector<std::pair<int, std::uint64_t>>* iterations_;
  std::uint64_t before_ = 0;
};

}  // namespace tessarion::python
