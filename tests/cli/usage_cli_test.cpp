// How tessarion-cli answers a mistyped command line and asks for help.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"
#include "tessarion/catalogue.h"

namespace tessarion::testing {
namespace {

const std::string kTwenty = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";

// The catalogue's heuristics, "manhattan, wd, ...".
std::string HeuristicList() {
  std::string list;
  for (const HeuristicInfo& h : kHeuristics) (list += list.empty() ? "" : ", ") += h.name;
  return list;
}

// The table sets: the heuristics that read tables, then all: "wd555, ... or
// all".
std::string SetList() {
  std::string list;
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0) (list += list.empty() ? "" : ", ") += h.name;
  return list + " or all";
}

// The tool's one line of usage, and where the whole help is.
std::string ToolUsage() {
  std::string usage = "Usage: tessarion-cli ";
  for (const std::string& command : ToolCommands()) usage += command + "|";
  usage.back() = ' ';
  return usage + "...\nRun 'tessarion-cli help' for more.\n";
}

// A typo is answered with the nearest known word, when one is near, and one
// line of usage with where the whole help is, never the whole help.
TEST(UsageCli, TyposNameTheNearestWordAndOneLineOfUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string toolUsage = ToolUsage();
  const Case cases[] = {
      {{"solv", kTwenty},
       "tessarion-cli: unknown command 'solv'; did you mean 'solve'?\n" + toolUsage},
      {{"frobnicate"}, "tessarion-cli: unknown command 'frobnicate'\n" + toolUsage},
      {{"--hlep"}, "tessarion-cli: unknown option --hlep; did you mean --help?\n" + toolUsage},
      {{"solve", "--heurstic", "wd", kTwenty},
       "tessarion-cli solve: unknown option --heurstic; did you mean --heuristic?\n"
       "Usage: tessarion-cli solve [OPTIONS] [POSITION | FILE | -]\n"
       "Run 'tessarion-cli help solve' for more.\n"},
      {{"solve", "--heur=wd", kTwenty},
       "tessarion-cli solve: unknown option --heur; did you mean --heuristic?\n"
       "Usage: tessarion-cli solve [OPTIONS] [POSITION | FILE | -]\n"
       "Run 'tessarion-cli help solve' for more.\n"},
      {{"bench", "--all"},
       "tessarion-cli bench: unknown option --all\n"
       "Usage: tessarion-cli bench [OPTIONS]\n"
       "Run 'tessarion-cli help bench' for more.\n"},
      // A single letter is near any other: only its other case is named.
      {{"solve", "-x", kTwenty},
       "tessarion-cli solve: unknown option -x\n"
       "Usage: tessarion-cli solve [OPTIONS] [POSITION | FILE | -]\n"
       "Run 'tessarion-cli help solve' for more.\n"},
      {{"solve", "-H", kTwenty},
       "tessarion-cli solve: unknown option -H; did you mean -h?\n"
       "Usage: tessarion-cli solve [OPTIONS] [POSITION | FILE | -]\n"
       "Run 'tessarion-cli help solve' for more.\n"},
      {{"random", "3"},
       "tessarion-cli random: unexpected argument '3'\n"
       "Usage: tessarion-cli random [--count N] [--seed S] [--goal G] [--moves K]\n"
       "Run 'tessarion-cli help random' for more.\n"},
      {{"help", "solv"},
       "tessarion-cli: no command 'solv'; did you mean 'solve'?\n"
       "Usage: tessarion-cli help [COMMAND]\n"
       "Run 'tessarion-cli help help' for more.\n"},
      {{"tables", "stauts"},
       "tessarion-cli tables: expected 'build SET', 'status [SET]' or 'verify [SET]', not "
       "'stauts'; did "
       "you mean 'status'?\n"
       "Usage: tessarion-cli tables build|status|verify [SET] [--tables DIR]\n"
       "Run 'tessarion-cli help tables' for more.\n"},
      {{"tables", "build", "wd63"},
       "tessarion-cli tables: unknown set 'wd63' (" + SetList() +
           "); did you mean 'wd636'?\n"
           "Usage: tessarion-cli tables build|status|verify [SET] [--tables DIR]\n"
           "Run 'tessarion-cli help tables' for more.\n"},
      // A bad value names the choices, and the nearest.
      {{"solve", "--heuristic", "pdb87", kTwenty},
       "tessarion-cli solve: --heuristic must be one of " + HeuristicList() +
           ", not 'pdb87'; did you mean 'pdb78'?\n"},
      {{"check", "--goal", "lower_right", kTwenty},
       "tessarion-cli check: --goal must be lower-right or upper-left, not 'lower_right'; did you "
       "mean 'lower-right'?\n"},
      {{"solve", "--format", "lines", kTwenty},
       "tessarion-cli solve: --format must be log, line or json, not 'lines'; did you mean "
       "'line'?\n"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(UsageCli, HelpForEveryCommandAndVersion) {
  const CliResult general = RunCli({"--help"});
  EXPECT_EQ(general.status, 0);
  EXPECT_EQ(general.out.rfind("Usage: tessarion-cli COMMAND", 0), 0u);
  EXPECT_EQ(RunCli({"help"}).out, general.out);
  // Every command and option of the tool is in the general help.
  const std::vector<std::string> commands = ToolCommands();
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands)
    EXPECT_NE(general.out.find("\n  " + command + " "), std::string::npos) << command;
  for (const char* option : {"--verbose", "--format", "--moves", "--all", "--jobs", "--threads"})
    EXPECT_NE(general.out.find(option), std::string::npos) << option;
  for (const std::string& command : commands) {
    const CliResult help = RunCli({"help", command});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("Usage: tessarion-cli ") + command, 0), 0u) << help.out;
    for (const std::vector<std::string>& same : std::vector<std::vector<std::string>>{
             {"--help", command}, {"-h", command}, {command, "--help"}}) {
      const CliResult other = RunCli(same);
      EXPECT_EQ(other.status, 0) << same[0] << " " << same[1];
      EXPECT_EQ(other.out, help.out) << same[0] << " " << same[1];
      EXPECT_EQ(other.err, "");
    }
  }
  // The help of a subcommand, as `tables build --help` gives it.
  const CliResult tablesBuild = RunCli({"help", "tables", "build"});
  EXPECT_EQ(tablesBuild.status, 0) << tablesBuild.err;
  EXPECT_EQ(tablesBuild.out, RunCli({"tables", "build", "--help"}).out);
  EXPECT_NE(tablesBuild.out.find("tables build"), std::string::npos);
  // NAME (PACKAGE) VERSION, as GNU programs print it.
  const CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out,
                               std::regex("tessarion-cli \\(Tessarion\\) \\d+\\.\\d+\\.\\d+\n")))
      << version.out;
  EXPECT_EQ(RunCli({"-V"}).out, version.out);
}

}  // namespace
}  // namespace tessarion::testing
