#include "status_line.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace tessarion::cli {

namespace {

std::size_t shownWidth = 0;  // 0: nothing shows

void WriteToTerminal(const std::string& text) {
  // A terminal that fails to take the line loses only the line.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = write(STDERR_FILENO, text.data() + done, text.size() - done);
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
  if (text.size() < shownWidth) line.append(shownWidth - text.size(), ' ');
  WriteToTerminal(line);
  shownWidth = std::max<std::size_t>(text.size(), 1);
}

void ClearStatusLine() {
  if (shownWidth == 0) return;
  std::string blank(shownWidth + 2, ' ');
  blank.front() = blank.back() = '\r';
  WriteToTerminal(blank);
  shownWidth = 0;
}

}  // namespace tessarion::cli
