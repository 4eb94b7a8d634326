// tessarion-cli random: reproducible, solvable, and graded by moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

// Whether the position (16 numbers) can reach the goal: the parity of the
// inversions among the tiles plus the blank's row from the bottom is kept by
// every move, and is odd for the lower-right goal and even for the
// upper-left one.
bool Solvable(const std::string& line, const std::string& goal) {
  std::istringstream in(line);
  std::vector<int> cells;
  for (int n; in >> n;) cells.push_back(n);
  if (cells.size() != 16 || std::set<int>(cells.begin(), cells.end()).size() != 16 ||
      *std::max_element(cells.begin(), cells.end()) != 15)
    return false;
  int parity = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = i + 1; j < 16; ++j) parity += cells[i] && cells[j] && cells[i] > cells[j];
  const int blank = static_cast<int>(std::find(cells.begin(), cells.end(), 0) - cells.begin());
  parity += 4 - blank / 4;
  return parity % 2 == (goal == std::string("lower-right") ? 1 : 0);
}

TEST(RandomCli, SameSeedSamePositionsAllSolvable) {
  for (const char* goal : {"lower-right", "upper-left"}) {
    const CliResult a = RunCli({"random", "--count", "40", "--seed", "7", "--goal", goal});
    const CliResult b = RunCli({"random", "--count", "40", "--seed", "7", "--goal", goal});
    const CliResult other = RunCli({"random", "--count", "40", "--seed", "8", "--goal", goal});
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, other.out);
    ASSERT_EQ(Lines(a.out).size(), 40u);
    // A prefix of a longer run: the positions come one after the other from
    // the seeded generator.
    EXPECT_EQ(
        RunCli({"random", "--count", "41", "--seed", "7", "--goal", goal}).out.rfind(a.out, 0), 0u);
    // The same on every machine.
    if (goal == std::string("lower-right")) {
      EXPECT_EQ(Lines(RunCli({"random", "--seed", "1"}).out),
                std::vector<std::string>{"3 7 4 1 15 10 12 14 0 8 11 5 13 6 2 9"});
    }
    // Every one is a permutation, solvable for its goal.
    for (const std::string& line : Lines(a.out)) EXPECT_TRUE(Solvable(line, goal)) << line;
  }
}

TEST(RandomCli, WithoutASeedEveryRunDiffers) {
  // Within the same second, too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"random", "--count", "3"},
        std::vector<std::string>{"random", "--count", "3", "--moves", "40"}}) {
    const CliResult a = RunCli(args), b = RunCli(args);
    EXPECT_EQ(a.status, 0);
    EXPECT_NE(a.out, b.out) << a.out;
  }
}

TEST(RandomCli, PositionsOfKMovesAreAtMostKMovesFromTheGoal) {
  for (const char* goal : {"lower-right", "upper-left"}) {
    for (const int moves : {0, 1, 7, 24}) {
      const CliResult positions = RunCli({"random", "--count", "25", "--seed", "3", "--goal", goal,
                                          "--moves", std::to_string(moves)});
      ASSERT_EQ(positions.status, 0) << positions.err;
      const CliResult solved =
          RunCli({"solve", "--json", "--goal", goal, "--heuristic", "wd"}, positions.out);
      ASSERT_EQ(solved.status, 0) << solved.err;
      const auto lines = Lines(solved.out);
      ASSERT_EQ(lines.size(), 25u);
      const std::regex length("\"length\":(\\d+),");
      for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, length)) << line;
        const int found = std::stoi(m[1]);
        EXPECT_LE(found, moves) << line;
        EXPECT_EQ(found % 2, moves % 2) << line;  // each move changes the blank's colour
      }
    }
  }
}

}  // namespace
}  // namespace tessarion::testing
