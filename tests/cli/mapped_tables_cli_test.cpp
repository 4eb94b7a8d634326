// The tool reads the tables mapped from their files. A file cut short in
// place while a search reads it (a copy made over it) ends the run with a
// message and exit status 1, not a crash; a file changed in place is seen
// before a solution is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

const std::string kEighty = "0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1";

TEST(MappedTablesCliWithTables, AFileCutShortUnderTheSearchEndsTheRun) {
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
  EXPECT_EQ(r.err,
            "tessarion-cli: a table file was cut short while it was read (was it replaced in "
            "place?); the run is stopped\n");
}

}  // namespace
}  // namespace tessarion::testing
