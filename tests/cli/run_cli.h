// Runs tessarion-cli as a child process for end-to-end tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessarion::testing {

struct CliResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the tool with `args`, feeding `input` to its standard input, in the
// folder `workingFolder` (the test's own when empty). When `interruptAfterMs`
// is positive, sends SIGINT after that many milliseconds. A positive
// `addressSpaceLimit` caps the tool's address space at that many bytes.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "",
                 int interruptAfterMs = 0, const std::string& workingFolder = "",
                 std::size_t addressSpaceLimit = 0);

// Runs the tool with `args` and sends SIGINT once its standard output holds
// `text`, then `afterMs` milliseconds more (or when it has not shown within
// 60 s).
CliResult RunCliInterruptedAfterOutput(const std::vector<std::string>& args,
                                       const std::string& text, int afterMs);

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

}  // namespace tessarion::testing
