// tessarion-cli tables: the folder rule, status and verify, builds, faulty
// files, and what the system cannot give a build.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTwenty = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";

std::string Quoted(const fs::path& folder) {
  std::string quoted = "'";
  quoted += folder.lexically_normal().string();
  return quoted + "'";
}

std::vector<std::string> BuildLines(const std::string& name) {
  std::vector<std::string> lines = {"generating table " + name};
  // The level lines are checked by the engine's tests; here only their form.
  lines.push_back("depth: ...");
  lines.push_back("saving file " + name);
  lines.push_back("done ");
  return lines;
}

// The log with each run of level lines folded into one "depth: ..." line.
std::vector<std::string> Folded(const std::string& out) {
  std::vector<std::string> folded;
  for (const std::string& line : Lines(out)) {
    if (line.starts_with("depth: ")) {
      if (folded.empty() || folded.back() != "depth: ...") folded.push_back("depth: ...");
    } else {
      folded.push_back(line);
    }
  }
  return folded;
}

// Each test has a table folder of its own.
class TablesCliTest : public ::testing::Test {
 protected:
  CliResult Tables(std::vector<std::string> args, CliRun run = {}) {
    args.insert(args.begin(), "tables");
    args.push_back("--tables");
    args.push_back(folder_.path().string());
    return RunCli(args, run);
  }
  std::string Header() const {
    return "table folder: " + Quoted(folder_.path()) + " (from --tables)\n";
  }
  ScratchFolder folder_;
};

TEST_F(TablesCliTest, StatusOfAnEmptyFolder) {
  const CliResult r = Tables({"status"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, Header() +
                       "p15     missing\np610    missing\np1115   missing\np16     missing\n"
                       "p79     missing\np1015   missing\np17     missing\np815    missing\n");
  EXPECT_EQ(r.err, "");
  const CliResult one = Tables({"status", "wd636"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, Header() + "p16     missing\np79     missing\np1015   missing\n");
}

TEST_F(TablesCliTest, BuildSavesTheFilesAndASecondBuildReadsThem) {
  const CliResult first = Tables({"build", "wd555"});
  EXPECT_EQ(first.status, 0) << first.err;
  std::vector<std::string> expected;
  for (const char* name : {"p15", "p610", "p1115"})
    for (const std::string& line : BuildLines(name)) expected.push_back(line);
  EXPECT_EQ(Folded(first.out), expected);
  EXPECT_EQ(first.err, "");  // no progress bar: standard error is not a terminal
  for (const char* name : {"p15", "p610", "p1115"})
    EXPECT_EQ(fs::file_size(folder_.path() / name), 524160u) << name;

  const CliResult second = Tables({"build", "wd555"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Lines(second.out),
            (std::vector<std::string>{"reading from file p15", " done", "reading from file p610",
                                      " done", "reading from file p1115", " done"}));

  const CliResult status = Tables({"status", "wd555"});
  EXPECT_EQ(status.status, 0);
  EXPECT_EQ(status.out, Header() + "p15     ok\np610    ok\np1115   ok\n");
  EXPECT_EQ(Tables({"verify", "wd555"}).out, "p15     ok\np610    ok\np1115   ok\n");
  const CliResult all = Tables({"verify"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(Lines(all.out)[3], "p16     missing");
  EXPECT_NE(all.err.find("rebuild with: tessarion-cli tables build all --tables '"),
            std::string::npos)
      << all.err;
}

TEST_F(TablesCliTest, FileFaultsAreNamedAlikeEverywhere) {
  const fs::path& dir = folder_.path();
  std::ofstream(dir / "p79", std::ios::binary) << std::string(100, '\1');
  // The right size, but ones everywhere: the goal's entry is not 0.
  std::ofstream(dir / "p15", std::ios::binary) << std::string(524160, '\1');
  ASSERT_EQ(mkfifo((dir / "p16").c_str(), 0600), 0);
  fs::create_directory(dir / "p1015");
  const std::vector<std::string> expected = {"p15     damaged (entry 35113, the goal's, holds 1)",
                                             "p610    missing",
                                             "p1115   missing",
                                             "p16     not a regular file",
                                             "p79     wrong size (100 bytes instead of 3360)",
                                             "p1015   not a regular file",
                                             "p17     missing",
                                             "p815    missing"};
  const CliResult verify = Tables({"verify"});
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(Lines(verify.out), expected);
  const CliResult status = Tables({"status"});
  EXPECT_EQ(status.status, 1);
  const auto statusLines = Lines(status.out);
  EXPECT_EQ(std::vector<std::string>(statusLines.begin() + 1, statusLines.end()), expected);

  const CliResult solve =
      RunCli({"solve", "--heuristic", "wd555", "--tables", dir.string(), kTwenty});
  EXPECT_EQ(solve.status, 1);
  EXPECT_NE(solve.err.find(": p15 (damaged), p610 (missing), p1115 (missing)\n"), std::string::npos)
      << solve.err;

  // The FIFO is refused without being opened: nothing waits for a writer.
  const CliResult readout = RunCli({"readout", "--tables", dir.string(), kTwenty});
  EXPECT_EQ(readout.status, 0) << readout.err;
  EXPECT_NE(readout.out.find("WD+636 Pattern Database   -1\n"), std::string::npos);
  const CliResult wd636 =
      RunCli({"solve", "--heuristic", "wd636", "--tables", dir.string(), kTwenty});
  EXPECT_NE(
      wd636.err.find(": p16 (not a regular file), p79 (wrong size), p1015 (not a regular file)\n"),
      std::string::npos)
      << wd636.err;

  fs::remove(dir / "p16");
  fs::remove(dir / "p1015");
  const CliResult build = Tables({"build", "wd636"});
  EXPECT_EQ(build.status, 0) << build.err;
  const auto lines = Folded(build.out);
  const auto wrong = std::find(lines.begin(), lines.end(),
                               "file p79 has the wrong size (100 bytes instead of 3360); not used");
  ASSERT_NE(wrong, lines.end());
  EXPECT_EQ(*(wrong + 1), "generating table p79");
  EXPECT_EQ(fs::file_size(dir / "p79"), 3360u);
}

TEST_F(TablesCliTest, StatusListsWhatDeadBuildsLeft) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string leftover = "p815." + std::to_string(dead) + ".tmp";
  const std::string running = "p17." + std::to_string(getpid()) + ".tmp";
  std::ofstream(folder_.path() / leftover) << std::string(1'500'000, 'x');
  std::ofstream(folder_.path() / running) << "x";
  const CliResult r = Tables({"status"});
  EXPECT_NE(r.out.find("\n" + leftover + "   left by an interrupted build, 2 MB\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(running), std::string::npos) << r.out;
}

TEST_F(TablesCliTest, AFolderThatCannotBeMadeIsRefusedBeforeAnyTable) {
  std::ofstream(folder_.path() / "plain") << "x";
  const CliResult r =
      RunCli({"tables", "build", "pdb78", "--tables", (folder_.path() / "plain" / "t").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tessarion-cli tables build: folder " +
                       (folder_.path() / "plain" / "t").string() +
                       " cannot be created: Not a directory\n");
}

TEST_F(TablesCliTest, BuildErrorsGoToStandardError) {
  // p16 (5.8 MB) cannot be written under a 1 MB file-size limit.
  CliRun run;
  run.fileSizeLimit = 1 << 20;
  const CliResult r = Tables({"build", "wd636"}, run);
  EXPECT_EQ(r.status, 1);
  const std::string reason =
      "could not save file p16 (File too large); the table is kept in memory only";
  EXPECT_NE(r.out.find(reason), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "tessarion-cli tables build: table p16 is not saved: " + reason + "\n" +
                       "tessarion-cli tables build: table p1015 is not saved: " +
                       "could not save file p1015 (File too large); the table is kept in "
                       "memory only\n");
  EXPECT_EQ(fs::file_size(folder_.path() / "p79"), 3360u);
}

TEST(TablesCliMemory, BuildWithoutEnoughMemoryFailsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
  const ScratchFolder folder;
  // The system itself refuses: room for the 1-7 table (58 MB) but not for
  // its work memory, nor for the 8-15 table.
  CliRun run;
  run.addressSpaceLimit = 160u << 20;
  const CliResult r = RunCli({"tables", "build", "pdb78", "--tables", folder.path().string()}, run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tessarion-cli tables build: You do not have enough memory to use this heuristics.\n"
            "You must have at least Windows 64 bit with 6 GB of RAM.\n"
            "tessarion-cli tables build: On this system the 7-8 tables need 550 MiB of memory, "
            "and building the 8-15 table about 1005 MiB more.\n"
            "tessarion-cli tables build: not enough memory for table p815\n");
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(TablesCliArguments, BadArgumentsShowTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"tables"},
      {"tables", "build"},
      {"tables", "build", "wd444"},
      {"tables", "status", "wd444"},
      {"tables", "check"},
      {"tables", "status", "all", "extra"},
      {"tables", "status", "--bogus"},
      {"tables", "build", "all", "--tables"},
  };
  for (const auto& args : cases) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("Usage: tessarion-cli tables"), std::string::npos) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
  }
  const CliResult help = RunCli({"tables", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tessarion-cli tables build", 0), 0u);
}

// The folder the tool uses when it is not given one.
TEST(TableFolderRule, EnvironmentThenWorkingFolderThenDataFolder) {
  const ScratchFolder scratch;
  const fs::path variable = scratch.path() / "from-variable";
  const fs::path withTables = scratch.path() / "with-tables";
  const fs::path without = scratch.path() / "without";
  const fs::path data = scratch.path() / "data";
  const fs::path home = scratch.path() / "home";
  for (const fs::path& p : {withTables, without}) fs::create_directories(p);
  std::ofstream(withTables / "p79") << "x";
  struct Case {
    fs::path workingFolder;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string folder;
  };
  const Case cases[] = {
      {without,
       {{"TESSARION_TABLES", variable.string()}},
       Quoted(variable) + " (from TESSARION_TABLES)"},
      {withTables,
       {{"TESSARION_TABLES", variable.string()}},
       Quoted(variable) + " (from TESSARION_TABLES)"},
      {withTables, {}, Quoted(withTables) + " (the working folder, which holds table files)"},
      {without,
       {{"XDG_DATA_HOME", data.string()}},
       Quoted(data / "tessarion") + " (the per-user data folder)"},
      {without,
       {{"XDG_DATA_HOME", ""}, {"HOME", home.string()}},
       Quoted(home / ".local/share/tessarion") + " (the per-user data folder)"},
      {without,
       {{"XDG_DATA_HOME", "relative"}, {"HOME", home.string()}},
       Quoted(home / ".local/share/tessarion") + " (the per-user data folder)"},
  };
  for (const Case& c : cases) {
    CliRun run;
    run.workingFolder = c.workingFolder;
    run.environment = c.environment;
    const CliResult r = RunCli({"tables", "status", "wd636"}, run);
    EXPECT_EQ(Lines(r.out).at(0), "table folder: " + c.folder) << c.workingFolder;
    const CliResult solve = RunCli({"solve", "--heuristic", "wd636", kTwenty}, run);
    EXPECT_NE(solve.err.find("tables are not ready in " + c.folder + ": p16 (missing), "),
              std::string::npos)
        << solve.err;
    EXPECT_NE(solve.err.find("Build them with: tessarion-cli tables build wd636\n"),
              std::string::npos)
        << solve.err;
  }
  // Nothing was made on the way; the first build makes the data folder.
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(variable));
  CliRun run;
  run.workingFolder = without;
  run.environment = {{"XDG_DATA_HOME", data.string()}};
  const CliResult build = RunCli({"tables", "build", "wd555"}, run);
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(fs::file_size(data / "tessarion" / "p1115"), 524160u);
  EXPECT_TRUE(fs::is_empty(without));
  const CliResult solve = RunCli({"solve", "--heuristic", "wd555", kTwenty}, run);
  EXPECT_EQ(solve.status, 0) << solve.err;
}

}  // namespace
}  // namespace tessarion::testing
