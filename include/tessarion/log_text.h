// The text of the log: the lines the window shows for each note of the log
// (tessarion/events.h). The engine sends notes, the window and the tool add
// their own, and this one function makes the text of all of them, so that
// every front end prints the same log.
#pragma once

#include <string>
#include <vector>

#include "tessarion/events.h"

namespace tessarion {

// The lines of `note`, in order, without line ends: one for most kinds;
// two for kSolveStarted (an empty line and the dash line) and three for
// kSolution (the dash line, "N moves:" and "| 15 | 14 | ").
std::vector<std::string> LogLines(const LogNote& note);

}  // namespace tessarion
