// One line of progress on standard error, rewritten in place, shown only
// when standard error is a terminal. Messages (Error()) and output written to
// the same terminal clear it first. For the thread that runs the command.
#pragma once

#include <string_view>

namespace tessarion::cli {

bool StatusLineWanted();
// Replaces the line's text; does nothing when not wanted.
void ShowStatusLine(std::string_view text);
// Removes the line if it shows. Async-signal-safe: the interrupt handler
// may call it.
void ClearStatusLine();

}  // namespace tessarion::cli
