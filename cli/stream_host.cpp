#include "stream_host.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "interrupt.h"
#include "output.h"
#include "search/search_state.h"
#include "status_line.h"
#include "tables/catalogue.h"
#include "tables/pattern_builder.h"
#include "tables/pattern_database.h"

namespace tessarion::cli {

void StreamHost::AppendLog(std::string_view line) {
  lastLine_ = line;
  if (!log_) return;
  // A line at a time, so that a pipe sees a long build's progress as it goes.
  *log_ << line << '\n' << std::flush;
}

void StreamHost::ProcessEvents() {
  if (!Interrupted()) return;
  if (exitOnInterrupt_) {
    if (const auto temporary = SaveInProgress(); !temporary.empty()) unlink(temporary.c_str());
    ClearStatusLine();
    if (!noteOnInterrupt_.empty()) std::cerr << noteOnInterrupt_ << '\n';
    ExitInterrupted();
  }
  // The handler sets the abort flag at once, but a solve that starts
  // afterwards clears it: an interrupt during the start-up would be lost
  // until that solve ends. Here it reaches the solve at its next pump.
  if (abortFlag_) abortFlag_->store(1, std::memory_order_relaxed);
}

void StreamHost::ExitOnInterrupt(std::string note) {
  exitOnInterrupt_ = true;
  noteOnInterrupt_ = std::move(note);
}

void StreamHost::ShowOutOfMemory(std::string_view message) {
  outOfMemoryShown_ = true;
  Error() << message << '\n';
  constexpr double kMiB = 1024.0 * 1024.0;
  char line[200];
  std::snprintf(line, sizeof line,
                "On this system the 7-8 tables need %.0f MiB of memory, and building the 8-15 "
                "table about %.0f MiB more.",
                double(TableBytes(kTable1to7) + TableBytes(kTable8to15)) / kMiB,
                double(PatternBuildWorkBytes(8)) / kMiB);
  Error() << line << '\n';
}

void StreamHost::StartProgress() { progressStart_ = PerformanceCounter(); }

void StreamHost::ReportProgress(double fraction) {
  if (!StatusLineWanted()) return;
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
  char text[96];
  std::snprintf(text, sizeof text, "[%s] %5.1f%%%s", bar.c_str(), fraction * 100, left);
  ShowStatusLine(text);
}

}  // namespace tessarion::cli
