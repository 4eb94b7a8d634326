// The tool reads the tables mapped from their files, under a read lease. A
// file cut short in place while a search reads it (a copy made over it)
// waits until the run has copied the checked bytes; then the run sees the
// change and ends with one message naming the file and exit status 1, not
// a crash; a file changed in place is seen before a solution is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEighty = "0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1";

TEST(MappedTablesCliWithTables, AFileCutShortUnderTheSearchEndsTheRunWithOneMessage) {
  const ScratchFolder folder;
  for (const char* name : {"p15", "p610", "p1115"})
    fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / name, folder.path() / name);
  // The 80-move position keeps the 5-5-5 search busy for minutes; the
  // tables are in use after a few milliseconds.
  std::thread cutter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    fs::resize_file(folder.path() / "p1115", 1000);
  });
  CliRun run;
  run.killAfterMs = 60'000;
  const CliResult r =
      RunCli({"solve", "--heuristic", "wd555", "--tables", folder.path().string(), kEighty}, run);
  cutter.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessarion-cli solve: table file " + (folder.path() / "p1115").string() +
                       " changed while the search read it; nothing more is solved\n");
}

// A table whose bytes change under a batch ends it the same way on one job
// and on several: the results of the lines before the change, one message
// naming the file, exit status 1, nothing after. The change comes once two
// results are out; the batch's input waits for it.
TEST(MappedTablesCliWithTables, ChangedBytesEndABatchAlikeOnAnyNumberOfJobs) {
  const std::string twenty = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";
  struct Case {
    std::vector<std::string> command;
    std::string stopped;  // the message's words after the file
  };
  const std::string solved = "changed while the search read it; nothing more is solved";
  const Case cases[] = {
      {{"solve", "--heuristic", "wd555", "--format", "line", "--jobs", "1"}, solved},
      {{"solve", "--heuristic", "wd555", "--format", "line", "--jobs", "2"}, solved},
      {{"solve", "--heuristic", "wd555", "--json", "--jobs", "2"}, solved},
      {{"readout", "--json"}, "changed while it was read; nothing more is read out"},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& word : c.command) command += word + " ";
    SCOPED_TRACE(command);
    const ScratchFolder folder;
    for (const char* name : {"p15", "p610", "p1115"})
      fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / name, folder.path() / name);
    const std::string tables = (folder.path() / "p610").string();
    const std::string out = folder / "out";
    const std::string script =
        "{ printf '%s\\n' \"$P\" \"$P\"; "
        "while [ \"$(wc -l < " +
        out +
        ")\" -lt 2 ]; do sleep 0.02; done; "
        "printf '\\050' | dd of=" +
        tables +
        " bs=1 seek=1000 conv=notrunc 2>/dev/null; "
        "printf '%s\\n' \"$P\" \"$P\" \"$P\"; } | \"$TOOL\" " +
        command + "--tables " + folder.path().string() + " > " + out;
    CliRun run;
    run.program = "/bin/sh";
    run.environment = {{"P", twenty}, {"TOOL", CliProgram()}};
    run.killAfterMs = 60'000;
    std::ofstream(out).flush();
    const CliResult r = RunCli({"-c", script}, run);
    EXPECT_EQ(r.status, 1);
    std::ifstream written(out);
    const std::string printed{std::istreambuf_iterator<char>(written), {}};
    const auto lines = Lines(printed);
    EXPECT_EQ(lines.size(), 2u) << printed;
    for (const std::string& line : lines)
      EXPECT_EQ(line.find("\"line\":3"), std::string::npos) << "nothing after the change";
    EXPECT_EQ(r.err, "tessarion-cli " + c.command[0] + ": line 3: table file " + tables + " " +
                         c.stopped + "\n");
  }
}

}  // namespace
}  // namespace tessarion::testing

namespace tessarion::testing {
namespace {

// --verbose tells how each table is held: a file that another program holds
// open for writing is never mapped, and the run says so.
TEST(MappedTablesCliWithTables, VerboseTellsHowEachTableIsHeld) {
  const ScratchFolder folder;
  for (const char* name : {"p15", "p610", "p1115"})
    fs::copy_file(fs::path(TESSARION_TABLE_CACHE) / name, folder.path() / name);
  std::fstream writer(folder.path() / "p610", std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(writer.is_open());
  const CliResult r =
      RunCli({"solve", "--verbose", "--heuristic", "wd555", "--format", "line", "--tables",
              folder.path().string(), "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tessarion-cli solve: table p15: mapped\n"
            "tessarion-cli solve: table p610: private copy (another program had the file open "
            "for writing)\n"
            "tessarion-cli solve: table p1115: mapped\n");
}

}  // namespace
}  // namespace tessarion::testing
