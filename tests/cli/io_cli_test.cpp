// What the tool does when its streams fail or a signal comes: it never
// reports a failure as success, and it stops promptly.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

const std::string kTwenty = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";

// Every command, with what makes it write.
std::vector<std::vector<std::string>> Commands(const std::string& emptyFolder) {
  return {
      {"--help"},
      {"help", "solve"},
      {"--version"},
      {"solve", kTwenty},
      {"solve", "--json", "-"},
      {"solve", "--format", "line", "--moves", "-"},
      {"check", kTwenty, "15 14 13"},
      {"show", kTwenty, "DLUU"},
      {"readout", "-"},
      {"random", "--count", "3"},
      {"bench", "--count", "3", "--seed", "2", "--verbose"},
      {"tables", "status", "--tables", emptyFolder},
      {"tables", "verify", "--tables", emptyFolder},
      {"tables", "build", "wd555", "--tables", emptyFolder + "/built"},
  };
}

TEST(OutputFaults, AFailedWriteIsAFailure) {
  const ScratchFolder empty;
  struct Fault {
    CliRun::Out out;
    const char* reason;
  };
  for (const Fault fault : {Fault{CliRun::Out::kFull, "No space left on device"},
                            Fault{CliRun::Out::kClosed, "Bad file descriptor"},
                            Fault{CliRun::Out::kBrokenPipe, "Broken pipe"}}) {
    for (const auto& args : Commands(empty.path().string())) {
      CliRun run;
      run.out = fault.out;
      run.input = kTwenty + "\n" + kTwenty + "\n";
      const CliResult r = RunCli(args, run);
      SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : "") + ": " + fault.reason);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(
          r.err.find(": cannot write to standard output: " + std::string(fault.reason) + "\n"),
          std::string::npos)
          << r.err;
    }
  }
}

TEST(InputFaults, AFailedReadIsAFailure) {
  const ScratchFolder folder;
  struct Case {
    std::vector<std::string> args;
    CliRun::In in;
    const char* error;
  };
  const Case cases[] = {
      {{"solve"}, CliRun::In::kDirectory, "cannot read standard input: Is a directory"},
      {{"readout", "-"}, CliRun::In::kDirectory, "cannot read standard input: Is a directory"},
      {{"solve", "--json"}, CliRun::In::kClosed, "cannot read standard input: Bad file descriptor"},
      {{"readout"}, CliRun::In::kClosed, "cannot read standard input: Bad file descriptor"},
      {{"solve", folder.path().string()}, CliRun::In::kText, "cannot read '"},
  };
  for (const Case& c : cases) {
    CliRun run;
    run.in = c.in;
    const CliResult r = RunCli(c.args, run);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Interrupts, EveryLongCommandEndsPromptlyWithTheSignalsStatus) {
  const ScratchFolder folder;
  struct Case {
    std::vector<std::string> args;
    int signal;
    const char* waitFor;  // on standard output
    int afterMs;
    const char* err;
  };
  const Case cases[] = {
      // Waiting for input that does not come.
      {{"readout"}, SIGINT, "\npdb78  ", 50, ""},
      {{"readout", "--json", "-"}, SIGHUP, "\"pdb78\"", 50, ""},
      {{"solve", "--json"}, SIGTERM, "\"length\":20", 50, "aborted\n"},
      // Long work; the build is stopped while it saves a table.
      {{"bench", "--heuristic", "manhattan", "--count", "1000000"}, SIGINT, "", 300, "aborted\n"},
      {{"random", "--count", "1000000000"}, SIGTERM, "\n", 50, ""},
      // An optimal 64-move solution, checked with a slow search.
      {{"check", "--heuristic", "manhattan", "3 15 0 12 8 13 9 2 5 10 6 14 4 11 7 1",
        "15 3 8 5 10 6 7 1 14 7 1 11 4 10 6 1 9 15 3 8 5 13 1 9 11 4 9 11 15 2 7 15 4 14 15 7 "
        "12 3 8 1 2 4 7 12 4 8 3 4 8 7 11 6 13 5 1 2 6 9 10 13 9 10 14 15"},
       SIGTERM,
       "goal:     reached\n",
       50,
       "aborted\n"},
      {{"tables", "build", "wd636", "--tables", folder / "tables"},
       SIGHUP,
       "saving file p16",
       0,
       ""},
  };
  for (const Case& c : cases) {
    CliRun run;
    run.in = CliRun::In::kOpenPipe;
    run.input = kTwenty + "\n";
    run.signal = c.signal;
    run.signalAfterOut = c.waitFor;
    run.afterMs = c.afterMs;
    const CliResult r = RunCli(c.args, run);
    EXPECT_EQ(r.status, 128 + c.signal) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  // The interrupted build leaves no temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "tables"))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

TEST(OutputFaults, AFileSizeLimitIsAFailedWrite) {
  CliRun run;
  run.fileSizeLimit = 4096;
  const CliResult r = RunCli({"random", "--count", "1000"}, run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessarion-cli random: cannot write to standard output: File too large\n");
}

// Standard output is a pipe that nobody reads: the tool is blocked in a
// write, or about to be, when the interrupt comes. It ends at once with the
// signal's status, and a solve or bench says that it was cut short.
TEST(Interrupts, ABlockedOutputDoesNotHoldTheInterrupt) {
  const std::string batch =
      RunCli({"random", "--count", "3000", "--seed", "9", "--moves", "16"}).out;
  struct Case {
    std::vector<std::string> args;
    const char* err;
  };
  const Case cases[] = {
      {{"solve", "--jobs", "1"}, "aborted\n"},
      {{"solve", "--jobs", "2", "--json"}, "aborted\n"},
      {{"readout"}, ""},
      {{"random", "--count", "1000000"}, ""},
  };
  for (const Case& c : cases) {
    for (const int ms : {20, 300}) {
      SCOPED_TRACE(c.args[0] + " " + c.args.back() + ", " + std::to_string(ms) + " ms");
      CliRun run;
      run.input = batch;
      run.out = CliRun::Out::kStuckPipe;
      run.signal = SIGTERM;
      run.afterMs = ms;
      run.killAfterMs = 20'000;
      const CliResult r = RunCli(c.args, run);
      EXPECT_EQ(r.status, 143);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

}  // namespace
}  // namespace tessarion::testing
