// tessarion-cli tables: the folder rule, status and verify, builds, faulty
// files, and what the system cannot give a build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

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

// Mounts in a mount namespace of this test's own (each test runs in a
// process of its own), which the tool it starts shares. Empty on success,
// otherwise why the system refused.
std::string Mount(const char* source, const fs::path& target, const char* type, unsigned long flags,
                  const std::string& options = "") {
  static const std::string refusal = []() -> std::string {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("private /: ") + std::strerror(errno);
    return {};
  }();
  if (!refusal.empty()) return refusal;
  if (mount(source, target.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) != 0)
    return std::string("mount: ") + std::strerror(errno);
  return {};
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
  // Every entry plausible (the goal's 0, the others 1), but not the table.
  std::string plausible(524160, '\1');
  plausible[210678] = 0;
  std::ofstream(dir / "p610", std::ios::binary) << plausible;
  ASSERT_EQ(mkfifo((dir / "p16").c_str(), 0600), 0);
  fs::create_directory(dir / "p1015");
  const std::string notTheTable =
      "damaged (its bytes are not the table's: digest 2cdd3ccbe3adcad76608a3e85f16ceb2, not "
      "b01b5f6a3b4b724582bb3e7b2bd0c9b4)";
  const std::vector<std::string> expected = {"p15     damaged (entry 35113, the goal's, holds 1)",
                                             "p610    " + notTheTable,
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
  EXPECT_NE(solve.err.find(": p15 (damaged), p610 (damaged), p1115 (missing)\n"), std::string::npos)
      << solve.err;

  // The FIFO is refused without being opened: nothing waits for a writer.
  // The read-out names every file that is there but cannot be used.
  const CliResult readout = RunCli({"readout", "--tables", dir.string(), kTwenty});
  EXPECT_EQ(readout.status, 1);
  EXPECT_NE(readout.out.find("wd636      -1\n"), std::string::npos);
  const std::string in =
      "tessarion-cli readout: table %s in " + Quoted(dir) + " (from --tables) cannot be used: ";
  const auto named = [&](const std::string& table, const std::string& why) {
    return std::regex_replace(in, std::regex("%s"), table) + why;
  };
  EXPECT_EQ(Lines(readout.err), (std::vector<std::string>{
                                    named("p15", "damaged (entry 35113, the goal's, holds 1)"),
                                    named("p610", notTheTable), named("p16", "not a regular file"),
                                    named("p79", "wrong size (100 bytes instead of 3360)"),
                                    named("p1015", "not a regular file")}));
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

// On a terminal, a build shows a progress bar with the time left, counted
// from the start of each table's step: here the generation of p1015 is
// paused four times for 0.6 s, and after each pause the bar shows how far
// it got, which takes a fraction of a second of work; the estimates stay
// within minutes.
TEST_F(TablesCliTest, ProgressOnATerminalCountsTheTimeLeftFromTheStep) {
  CliRun run;
  run.errTerminal = true;
  run.signalAfterErr = "p1015 generating";
  run.pauseMs = 600;
  run.pauses = 4;
  const CliResult r = Tables({"build", "wd636"}, run);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\rp16   generating [#"), std::string::npos) << r.err;
  const std::regex left("(\\d+):(\\d\\d) left");
  int estimates = 0;
  for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), left);
       it != std::sregex_iterator(); ++it, ++estimates)
    EXPECT_LT(std::stoi((*it)[1]), 5) << it->str();
  EXPECT_GT(estimates, 0) << r.err;
  // The bar is gone at the end.
  EXPECT_TRUE(r.err.ends_with("\r")) << r.err;
}

// What ended builds left: listed by status and verify with their sizes,
// and removed by the next build, whatever process now has the number in a
// name; the file of a build in progress (locked) is neither.
TEST_F(TablesCliTest, StatusAndVerifyListWhatEndedBuildsLeft) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string large = "p815." + std::to_string(dead) + ".tmp";
  const std::string small = "p610." + std::to_string(dead) + ".tmp";
  const std::string reused = "p1015." + std::to_string(getpid()) + ".tmp";
  const std::string running = "p17." + std::to_string(dead) + ".tmp";
  std::ofstream(folder_.path() / large) << std::string(1'500'000, 'x');
  std::ofstream(folder_.path() / small) << "xx";
  std::ofstream(folder_.path() / reused) << std::string(524'160, 'x');
  std::ofstream(folder_.path() / running) << "x";
  const int held = open((folder_.path() / running).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string listed = reused + "   left by an interrupted build, 524 kB\n" + small +
                             "   left by an interrupted build, 2 bytes\n" + large +
                             "   left by an interrupted build, 1.50 MB\n";
  const CliResult status = Tables({"status", "wd555"});
  EXPECT_EQ(status.out, Header() + "p15     missing\np610    missing\np1115   missing\n" + listed);
  const CliResult verify = Tables({"verify", "wd555"});
  EXPECT_EQ(verify.out, "p15     missing\np610    missing\np1115   missing\n" + listed);

  EXPECT_EQ(Tables({"build", "wd555"}).status, 0);
  EXPECT_EQ(Tables({"status", "wd555"}).out, Header() + "p15     ok\np610    ok\np1115   ok\n");
  EXPECT_TRUE(fs::exists(folder_.path() / running));
  close(held);
}

// Under a file, or on a file system that has no room to speak of (/proc,
// where the free room is 0 bytes of 0), the folder is what is wrong.
TEST_F(TablesCliTest, AFolderThatCannotBeMadeIsRefusedBeforeAnyTable) {
  std::ofstream(folder_.path() / "plain") << "x";
  const std::string underAFile = (folder_.path() / "plain" / "t").string();
  const std::pair<std::string, std::string> cases[] = {
      {underAFile, "folder " + underAFile + " cannot be created: Not a directory"},
      {"/proc/nope", "folder /proc/nope cannot be created: No such file or directory"},
  };
  for (const auto& [folder, err] : cases) {
    const CliResult r = RunCli({"tables", "build", "pdb78", "--tables", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tessarion-cli tables build: " + err + "\n");
  }
}

// A benchmark on a terminal says that it reads the tables, which can take
// seconds, before its progress starts; the line is gone at the end.
TEST_F(TablesCliTest, BenchSaysItReadsTheTables) {
  ASSERT_EQ(Tables({"build", "wd555"}).status, 0);
  CliRun run;
  run.errTerminal = true;
  const CliResult r = RunCli({"bench", "--count", "2", "--seed", "1", "--heuristic", "wd555",
                              "--tables", folder_.path().string()},
                             run);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("reading the wd555 tables in " + Quoted(folder_.path())), std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("\r")) << r.err;
}

// A folder where every table of the set is in place needs nothing built, so
// nothing written: a read-only one is fine.
TEST_F(TablesCliTest, ACompleteReadOnlyFolderIsBuiltFromByReading) {
  ASSERT_EQ(Tables({"build", "wd555"}).status, 0);
  const fs::path& dir = folder_.path();
  if (const std::string refusal = Mount(dir.c_str(), dir, nullptr, MS_BIND); !refusal.empty())
    GTEST_SKIP() << "no bind mount here (" << refusal << ")";
  if (const std::string refusal = Mount(nullptr, dir, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY);
      !refusal.empty()) {
    umount2(dir.c_str(), MNT_DETACH);
    GTEST_SKIP() << "no read-only mount here (" << refusal << ")";
  }
  const CliResult r = Tables({"build", "wd555"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("reading from file p15\n", 0), 0u) << r.out;
  // A table to build is refused at once, as before.
  const CliResult other = Tables({"build", "wd636"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err, "tessarion-cli tables build: folder " + dir.string() +
                           " cannot be written: Read-only file system\n");
  umount2(dir.c_str(), MNT_DETACH);
}

// A build refused for lack of room makes nothing, not even the folder.
TEST_F(TablesCliTest, NoRoomMakesNothing) {
  const fs::path small = folder_.path() / "small";
  fs::create_directory(small);
  if (const std::string refusal = Mount("tmpfs", small, "tmpfs", 0, "size=100k"); !refusal.empty())
    GTEST_SKIP() << "no small disk here (" << refusal << ")";
  const CliResult r =
      RunCli({"tables", "build", "wd555", "--tables", (small / "new" / "deeper").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessarion-cli tables build: not enough room in the table folder " +
                       Quoted(small / "new" / "deeper") +
                       " (from --tables): the tables to build need 1.57 MB, 102 kB are free\n");
  EXPECT_TRUE(fs::is_empty(small));
  umount2(small.c_str(), MNT_DETACH);
}

// The command the tool suggests runs in a shell as written, whatever the
// folder is called; where the name cannot be shown as it is, no command is
// offered in its place.
TEST_F(TablesCliTest, TheSuggestedBuildCommandRunsAsWritten) {
  const std::string bin = fs::path(CliProgram()).parent_path().string();
  ASSERT_EQ(bin.find('\''), std::string::npos);
  const ScratchFolder built;
  ASSERT_EQ(RunCli({"tables", "build", "wd555", "--tables", built.path().string()}).status, 0);
  // Named as given, relative to the working folder: a leading dash or tilde
  // is the shell's to misread too.
  const std::vector<std::string> names = {
      "x'$(touch INJECTED)'y", "two words", "-dash", "back\\slash", "$HOME*", "quo\"te", "~",
      "l\xc3\xa4nger",
  };
  CliRun here;
  here.workingFolder = folder_.path();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const CliResult r = RunCli({"solve", "--heuristic", "wd555", "--tables", name, kTwenty}, here);
    EXPECT_EQ(r.status, 1);
    const std::string prefix = "Build them with: ";
    const auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    ASSERT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
    // The tables are there by now: the command reads them, if it names the
    // folder.
    fs::create_directory(folder_.path() / name);
    fs::copy(built.path(), folder_.path() / name);
    const std::string command = "cd '" + folder_.path().string() + "' && PATH='" + bin +
                                "':\"$PATH\" " + lines[1].substr(prefix.size()) + " > '" +
                                built.path().string() + "/out'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream out(built.path() / "out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}),
              "reading from file p15\n done\nreading from file p610\n done\n"
              "reading from file p1115\n done\n");
  }
  // Nothing but those folders, and nothing injected.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    entries.push_back(entry.path().filename().string());
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  for (const std::string name : {"new\nline", "escape\x1b[2J", "bad\xff"}) {
    const CliResult r = RunCli({"solve", "--heuristic", "wd555", "--tables", name, kTwenty}, here);
    EXPECT_EQ(Lines(r.err).back(),
              "Build them with: tessarion-cli tables build wd555 --tables DIR, DIR being the "
              "folder named above (its name holds characters that cannot be shown as they are)");
  }
}

// A table that another build puts in place while a solve starts is either
// missing or loaded, never "ok" and refused.
TEST_F(TablesCliTest, ATableReplacedWhileItIsReadIsReadAgain) {
  ASSERT_EQ(Tables({"build", "wd555"}).status, 0);
  const fs::path& dir = folder_.path();
  // Another build, in a process of its own: p15 missing, then in place.
  const pid_t builder = fork();
  ASSERT_GE(builder, 0);
  if (builder == 0) {
    for (;;) {
      rename((dir / "p15").c_str(), (dir / "p15.away").c_str());
      usleep(1000);
      rename((dir / "p15.away").c_str(), (dir / "p15").c_str());
      usleep(2000);
    }
  }
  for (int run = 0; run < 20; ++run) {
    const CliResult r =
        RunCli({"solve", "--heuristic", "wd555", "--tables", dir.string(), kTwenty});
    EXPECT_EQ(r.err.find("(ok)"), std::string::npos) << r.err;
  }
  kill(builder, SIGKILL);
  waitpid(builder, nullptr, 0);
}

TEST_F(TablesCliTest, BuildErrorsGoToStandardError) {
  // p16 (5.8 MB) cannot be written under a 1 MB file-size limit.
  CliRun run;
  run.fileSizeLimit = 1 << 20;
  const CliResult r = Tables({"build", "wd636"}, run);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.out.find("could not save file p16 (File too large); the table is kept in memory only"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.err,
            "tessarion-cli tables build: table p16 is not saved: File too large\n"
            "tessarion-cli tables build: table p1015 is not saved: File too large\n");
  EXPECT_EQ(fs::file_size(folder_.path() / "p79"), 3360u);
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

TEST(TablesCliMemory, BuildWithoutEnoughMemoryFailsCleanly) {
  if (CliSanitized())
    GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
  const ScratchFolder folder;
  // The system itself refuses: room for the 1-7 table (58 MB) but not for
  // its work memory (37 MB), nor for the 8-15 table; the program itself
  // takes a few megabytes of address space (the table fits up to about 25).
  CliRun run;
  run.addressSpaceLimit = 85u << 20;
  const CliResult r = RunCli({"tables", "build", "pdb78", "--tables", folder.path().string()}, run);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The window's words, then what the pair takes here (the work memory
  // grows with the cores), then the other table of the pair.
  const std::string words =
      "tessarion-cli tables build: You do not have enough memory to use this heuristics.\n"
      "You must have at least Windows 64 bit with 6 GB of RAM.\n"
      "tessarion-cli tables build: On this system the 7-8 tables need 550 MiB of memory, "
      "and building table p17 about ";
  EXPECT_TRUE(r.err.starts_with(words)) << r.err;
  EXPECT_TRUE(
      r.err.ends_with(" MiB more.\n"
                      "tessarion-cli tables build: not enough memory for table p815\n"))
      << r.err;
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
