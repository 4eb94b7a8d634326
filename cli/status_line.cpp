#include "status_line.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace tessarion::cli {

namespace {

// The width of the line that shows; 0: nothing shows. Lock-free, for the
// interrupt handler.
std::atomic<std::size_t> shownWidth = 0;

void WriteToTerminal(const char* text, std::size_t size) {
  // A terminal that fails to take the line loses only the line.
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = write(STDERR_FILENO, text + done, size - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

bool StatusLineWanted() {
  static const bool wanted = isatty(STDERR_FILENO) != 0;
  return wanted;
}

void ShowStatusLine(std::string_view text) {
  if (!StatusLineWanted()) return;
  std::string line = "\r";
  line += text;
  // Blanks over what a longer line before left.
  const std::size_t shown = shownWidth.load();
  if (text.size() < shown) line.append(shown - text.size(), ' ');
  WriteToTerminal(line.data(), line.size());
  shownWidth = std::max<std::size_t>(text.size(), 1);
}

void ClearStatusLine() {
  std::size_t width = shownWidth.exchange(0);
  if (width == 0) return;
  static constexpr char kBlanks[] = "                                ";
  WriteToTerminal("\r", 1);
  while (width > 0) {
    const std::size_t piece = std::min(width, sizeof kBlanks - 1);
    WriteToTerminal(kBlanks, piece);
    width -= piece;
  }
  WriteToTerminal("\r", 1);
}

}  // namespace tessarion::cli
