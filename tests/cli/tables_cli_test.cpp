// tessarion-cli tables: status, builds, faulty files, and what the system
// cannot give a build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

TEST(TablesCli, BuildWithoutEnoughMemoryFailsCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
  const fs::path folder = fs::path(::testing::TempDir()) / "tessarion-cli-no-memory";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The system itself refuses: room for the 1-7 table (58 MB) but not for
  // its work memory, nor for the 8-15 table.
  const CliResult r =
      RunCli({"tables", "build", "pdb78", "--tables", folder.string()}, "", 0, "", 160u << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tessarion-cli: You do not have enough memory to use this heuristics.\n"
            "You must have at least Windows 64 bit with 6 GB of RAM.\n"
            "tessarion-cli tables: not enough memory for table p815\n");
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tessarion::testing

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

// Each test builds in a fresh folder of its own.
class TablesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("tessarion-cli-tables-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  CliResult Tables(std::vector<std::string> args) {
    args.insert(args.begin(), "tables");
    args.push_back("--tables");
    args.push_back(folder_.string());
    return RunCli(args);
  }
  fs::path folder_;
};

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

TEST_F(TablesCliTest, StatusOfAnEmptyFolder) {
  const CliResult r = Tables({"status"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "p15     missing\np610    missing\np1115   missing\np16     missing\n"
            "p79     missing\np1015   missing\np17     missing\np815    missing\n");
  EXPECT_EQ(r.err, "");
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
    EXPECT_EQ(fs::file_size(folder_ / name), 524160u) << name;

  const CliResult second = Tables({"build", "wd555"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Lines(second.out),
            (std::vector<std::string>{"reading from file p15", " done", "reading from file p610",
                                      " done", "reading from file p1115", " done"}));

  const CliResult status = Tables({"status"});
  EXPECT_EQ(Lines(status.out)[0], "p15     ok");
  EXPECT_EQ(Lines(status.out)[2], "p1115   ok");
  EXPECT_EQ(Lines(status.out)[3], "p16     missing");
}

TEST_F(TablesCliTest, FileOfTheWrongSizeIsReportedAndRebuilt) {
  std::ofstream(folder_ / "p79", std::ios::binary) << std::string(100, '\1');
  const CliResult status = Tables({"status"});
  EXPECT_EQ(Lines(status.out)[4], "p79     wrong size (100 bytes instead of 3360)");
  // The right size, but ones everywhere: the goal's entry is not 0.
  std::ofstream(folder_ / "p15", std::ios::binary) << std::string(524160, '\1');
  EXPECT_EQ(Lines(Tables({"status"}).out)[0], "p15     damaged (entry 35113, the goal's, holds 1)");

  const CliResult build = Tables({"build", "wd636"});
  EXPECT_EQ(build.status, 0) << build.err;
  const auto lines = Folded(build.out);
  const auto wrong = std::find(lines.begin(), lines.end(),
                               "file p79 has the wrong size (100 bytes instead of 3360); not used");
  ASSERT_NE(wrong, lines.end());
  EXPECT_EQ(*(wrong + 1), "generating table p79");
  EXPECT_EQ(fs::file_size(folder_ / "p79"), 3360u);
}

TEST_F(TablesCliTest, UnwritableFolderFails) {
  std::ofstream(folder_ / "plain") << "x";
  const CliResult r =
      RunCli({"tables", "build", "wd555", "--tables", (folder_ / "plain" / "tables").string()});
  EXPECT_EQ(r.status, 1);
  const auto lines = Lines(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "could not save file p15 (folder " + (folder_ / "plain" / "tables").string() +
                          " cannot be created: Not a directory); the table is kept in memory only"),
            lines.end());
}

TEST(TablesCliArguments, BadArgumentsShowTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {"tables"},
      {"tables", "build"},
      {"tables", "build", "wd444"},
      {"tables", "check"},
      {"tables", "status", "extra"},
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

}  // namespace
}  // namespace tessarion::testing
