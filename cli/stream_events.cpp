#include "stream_events.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "interrupt.h"
#include "move_text.h"
#include "status_line.h"
#include "tessarion/log_text.h"

namespace tessarion::cli {

void WriteLogLines(std::ostream& out, const LogNote& note) {
  for (const std::string& line : LogLines(note)) out << line << '\n';
}

void StreamEvents::Log(std::string_view line) {
  if (!log_) return;
  // A line at a time, so that a pipe sees a long build's progress as it goes.
  *log_ << line << '\n' << std::flush;
}

void StreamEvents::SolutionFound(const std::vector<int>& tiles) {
  if (blankMovesFrom_) Log("blank moves: " + BlankMovesText(*blankMovesFrom_, tiles));
}

void StreamEvents::Pump() {
  // The handler sets the abort flags of the solves it watches at once; the
  // flag of table work, and of a solve that began after the signal, is set
  // here.
  if (Interrupted() && abort_) abort_->store(true, std::memory_order_relaxed);
}

void StreamEvents::TableWork(const TableProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  const std::pair<TableId, TablePhase> work{progress.table, progress.phase};
  if (progressOf_ != work) {
    progressOf_ = work;
    progressStart_ = now;
  }
  if (!StatusLineWanted()) return;
  double fraction = progress.fraction;
  if (fraction < 0) fraction = 0;
  if (fraction > 1) fraction = 1;
  if (log_) log_->flush();
  const double elapsed = std::chrono::duration<double>(now - progressStart_).count();
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kWidth, '.');
  char left[32] = "";
  if (fraction > 0.02 && fraction < 1 && elapsed >= 1) {
    const long seconds = static_cast<long>(elapsed * (1 - fraction) / fraction + 0.5);
    std::snprintf(left, sizeof left, "  %ld:%02ld left", seconds / 60, seconds % 60);
  }
  char text[128];
  std::snprintf(text, sizeof text, "%-5s %-10s [%s] %5.1f%%%s", Table(progress.table).file.data(),
                TablePhaseName(progress.phase).data(), bar.c_str(), fraction * 100, left);
  ShowStatusLine(text);
}

}  // namespace tessarion::cli
