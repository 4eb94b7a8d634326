#include "stream_host.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "search/search_state.h"

namespace tessarion::cli {

void StreamHost::AppendLog(std::string_view line) {
  if (line.starts_with("| ")) {
    std::vector<int> tiles;
    std::size_t i = 2;
    while (i < line.size()) {
      if (line[i] >= '0' && line[i] <= '9') {
        int tile = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
          tile = tile * 10 + (line[i++] - '0');
        tiles.push_back(tile);
      } else {
        ++i;
      }
    }
    solutions_.push_back(std::move(tiles));
  }
  if (!log_) return;
  if (progressShowing_) FinishProgress();
  // A line at a time, so that a pipe sees a long build's progress as it goes.
  *log_ << line << '\n' << std::flush;
}

void StreamHost::ProcessEvents() {
  // The interrupt handler sets the abort flag at once, but a solve that
  // starts afterwards clears it: an interrupt during the start-up would be
  // lost until that solve ends. Here it reaches the solve at its next pump.
  if (Interrupted()) SearchState.AbortFlag.store(1, std::memory_order_relaxed);
}

void StreamHost::ShowOutOfMemory(std::string_view message) {
  FinishProgress();
  std::cerr << "tessarion-cli: " << message << '\n';
}

void StreamHost::EnableProgressBar(bool on) {
  progressBar_ = on;
  progressStart_ = PerformanceCounter();
}

void StreamHost::ReportProgress(double fraction) {
  if (!progressBar_) return;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  if (log_) log_->flush();
  const double elapsed =
      double(PerformanceCounter() - progressStart_) / double(PerformanceFrequency());
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  char left[32] = "";
  if (fraction > 0.02 && fraction < 1) {
    const long seconds = static_cast<long>(elapsed * (1 - fraction) / fraction + 0.5);
    std::snprintf(left, sizeof left, "  %ld:%02ld left", seconds / 60, seconds % 60);
  }
  std::fprintf(stderr, "\r[%s] %5.1f%%%-14s", bar.c_str(), fraction * 100, left);
  std::fflush(stderr);
  progressShowing_ = true;
}

void StreamHost::FinishProgress() {
  if (!progressShowing_) return;
  std::fprintf(stderr, "\r%*s\r", 70, "");
  std::fflush(stderr);
  progressShowing_ = false;
}

}  // namespace tessarion::cli
