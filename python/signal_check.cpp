#include "signal_check.h"

namespace py = pybind11;

namespace tessarion::python {

namespace {

// Ctrl-C ends a batch of short searches well within a tenth of a second.
constexpr std::chrono::milliseconds kSlice{20};
// Often enough for a progress bar, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kProgressInterval{100};

}  // namespace

void SignalCheck::Check() {
  if (raised_) return;
  py::gil_scoped_acquire gil;
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    const auto now = std::chrono::steady_clock::now();
    if (progress_ && now >= nextProgress_) {
      nextProgress_ = now + kProgressInterval;
      progress_();
    }
  } catch (py::error_already_set& e) {
    raised_ = std::move(e);
    abort_ = true;
  }
}

void SignalCheck::CheckNowAndThen() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kSlice;
  Check();
}

void SignalCheck::Rethrow() {
  if (!raised_) return;
  py::error_already_set error = std::move(*raised_);
  raised_.reset();
  throw error;
}

void SignalCheck::FinalProgress() {
  if (progress_) progress_();
}

void SearchEvents::IterationFinished(int bound, std::uint64_t nodes) {
  if (iterations_) iterations_->emplace_back(bound, nodes - before_);
  before_ = nodes;
}

}  // namespace tessarion::python
