/*
 * Turns a count of finished positions into a throttled progress text with the average rate since
 * construction. Advance adds one and defers to Tick, which draws only once the deadline for the
 * current kind of output has passed; the destructor clears the status line.
 */
#include "batch_progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "output.h"
#include "status_line.h"

namespace tessarion::cli {

namespace {

// Rounds to the nearest second first, so 59.6 gives "1:00" and 3725 gives "1:02:05".
std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

BatchProgress::BatchProgress(std::optional<std::int64_t> total, std::chrono::milliseconds lineEvery)
    : total_(total), lineEvery_(lineEvery), typed_(!total && isatty(STDIN_FILENO) == 1) {}

BatchProgress::~BatchProgress() { ClearStatusLine(); }

void BatchProgress::Advance() {
  ++done_;
  Tick();
}

void BatchProgress::Tick() {
  if (typed_) return;
  const bool terminal = StatusLineWanted();
  if (!terminal && lineEvery_.count() == 0) return;
  const auto now = Clock::now();
  // Both deadlines start later than start_, so past this check the elapsed time divided by below
  // is not zero.
  if (now < (terminal ? nextDraw_ : nextLine_)) return;
  if (terminal)
    nextDraw_ = now + std::chrono::milliseconds(200);
  else
    nextLine_ = now + lineEvery_;
  // Parts apart on the status line, a list in a line of the log.
  const char* gap = terminal ? "   " : ", ";
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = double(done_) / seconds;
  std::string text = std::to_string(done_);
  if (total_) text += " / " + std::to_string(*total_);
  text += " positions";
  char speed[48];
  std::snprintf(speed, sizeof speed, "%s%.*f per second", gap, rate < 10 ? 1 : 0, rate);
  text += speed;
  // A rate of zero, before the first position is done, would divide by zero. With 40 of 100 done
  // in 20 seconds, the rate is 2 and the remaining 60 give "0:30 left".
  if (total_ && *total_ > done_ && rate > 0)
    text += gap + Duration(double(*total_ - done_) / rate) + " left";
  if (terminal)
    ShowStatusLine(text);
  else
    Error() << text << std::endl;
}

}  // namespace tessarion::cli
