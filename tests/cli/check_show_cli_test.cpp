// tessarion-cli check and show, and the blank's moves in solve's output.
#include <gtest/gtest.h>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

// The board that most cases start from, read row by row with 0 as the blank, which therefore sits
// in the third row, third column. The expected texts below depend on this layout: changing one
// tile changes the solutions, the step boards and the error messages alike.
const std::string kTwenty = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";
// Each number is the tile that slides into the blank, so the blank moves to where that tile was.
// Tile 15 lies under the blank, which makes the first move D; 15 14 13 9 11 read as letters give
// DLUUL. The tile list and the letter string must stay the same path, since the tests swap one for
// the other.
const std::string kTwentyTiles = "15 14 13 9 11 6 5 13 14 15 10 11 6 5 9 10 11 7 8 12";
// The same solution as the moves of the blank.
const std::string kTwentyBlank = "DLUULDDRRUULLDRRURDD";

// Each case adds its arguments to check and compares status and both streams in full. Moves may be
// spread over several arguments: the pieces of 6, 6 and 8 letters count as one path of 20.
TEST(CheckCli, LegalReachesTheGoalAndOptimal) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const std::string yes = "legal:    yes, 20 moves\ngoal:     reached\n";
  // Status 0 needs all three answers to be yes. An illegal move ends the report after its first
  // line, and a goal not reached leaves out the optimal line, both with status 1. Moves are
  // counted from 1 and tested on the board as it stands by then: with LLL the blank goes from the
  // third column to the first, so move 3 is the one refused. With no moves given, the position
  // itself is judged.
  const Case cases[] = {
      {{kTwenty, kTwentyTiles}, 0, yes + "optimal:  yes, no solution is shorter\n"},
      {{kTwenty, kTwentyBlank}, 0, yes + "optimal:  yes, no solution is shorter\n"},
      // The log's line as it is, the position as 16 arguments, lower case.
      {{kTwenty,
        "| 15 | 14 | 13 | 9 | 11 | 6 | 5 | 13 | 14 | 15 | 10 | 11 | 6 | 5 | 9 | 10 | 11 | "
        "7 | 8 | 12 | "},
       0,
       yes + "optimal:  yes, no solution is shorter\n"},
      {{"1", "2", "3", "4", "11", "9", "10", "7", "6", "13", "0", "8", "5", "14", "15", "12",
        "dluuld", "drruul", "ldrrurdd"},
       0,
       yes + "optimal:  yes, no solution is shorter\n"},
      // Two moves there and back on the way: legal, not optimal.
      {{kTwenty, kTwentyBlank + "LR"},
       1,
       "legal:    yes, 22 moves\ngoal:     reached\n"
       "optimal:  no, the shortest solution has 20 moves\n"},
      {{kTwenty, "15 14 13"}, 1, "legal:    yes, 3 moves\ngoal:     not reached\n"},
      {{kTwenty, "15 14 7"}, 1, "legal:    no, move 3 (tile 7): tile 7 is not beside the blank\n"},
      {{kTwenty, "DD"}, 1, "legal:    no, move 2 (D): the blank is on the bottom row\n"},
      {{kTwenty, "LLL"}, 1, "legal:    no, move 3 (L): the blank is on the left column\n"},
      {{"2 1 3 4 5 6 7 8 9 10 11 12 13 14 15 0"},
       1,
       "legal:    yes, 0 moves\ngoal:     not reached (the position cannot reach it)\n"},
      {{"--goal", "upper-left", "_ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
       0,
       "legal:    yes, 0 moves\ngoal:     reached\noptimal:  yes, no solution is shorter\n"},
      {{"--goal", "upper-left", "1 0 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "L"},
       0,
       "legal:    yes, 1 move\ngoal:     reached\noptimal:  yes, no solution is shorter\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    // The failure message names the last argument, so a case needs at least one: back() on an
    // empty vector is undefined.
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.out, c.out);
    // An illegal move is an answer of check and belongs on standard output, whereas show reports
    // it on the error stream.
    EXPECT_EQ(r.err, "");
  }
}

TEST(CheckCli, BadPositionsMovesAndMissingTables) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // Has to come before the cases, because the expected message quotes its path, and has to hold no
  // tables, because all three are expected as missing.
  const ScratchFolder empty;
  // Input that cannot be parsed gives status 2 and nothing on standard output, even when earlier
  // moves are good: show prints no board for 15 before it rejects "up". Numbering runs across
  // arguments and letters, so there 15 is move 1, u is move 2 and p is move 3.
  const Case cases[] = {
      {{"check"},
       2,
       "",
       "tessarion-cli check: no position given\n"
       "Usage: tessarion-cli check [OPTIONS] POSITION [MOVES...]\n"
       "Run 'tessarion-cli help check' for more.\n"},
      {{"check", "1 2 3", "15"},
       2,
       "",
       "tessarion-cli check: bad position '1 2 3': expected 16 numbers, got 3\n"},
      {{"check", kTwenty, "15", "16"},
       2,
       "",
       "tessarion-cli check: move 2: 16 is not a tile (1 to 15)\n"},
      {{"check", kTwenty, "DLUX"},
       2,
       "",
       "tessarion-cli check: move 4: 'X' is neither a tile (1 to 15) nor U, D, L or R\n"},
      {{"show", kTwenty, "15", "up"},
       2,
       "",
       "tessarion-cli show: move 3: 'p' is neither a tile (1 to 15) nor U, D, L or R\n"},
      // The optimum needs the tables, the rest does not.
      {{"check", "--heuristic", "wd555", "--tables", empty.path().string(), kTwenty, kTwentyTiles},
       1,
       "legal:    yes, 20 moves\ngoal:     reached\n",
       "tessarion-cli check: the wd555 tables are not ready in '" + empty.path().string() +
           "' (from --tables): p15 (missing), p610 (missing), p1115 (missing)\n"
           "Build them with: tessarion-cli tables build wd555 --tables '" +
           empty.path().string() + "'\n"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(ShowCli, ABoardAndASolutionStepByStep) {
  const CliResult board = RunCli({"show", kTwenty});
  EXPECT_EQ(board.status, 0);
  EXPECT_EQ(board.out, " 1  2  3  4\n11  9 10  7\n 6 13  _  8\n 5 14 15 12\n");

  // Five boards to a row in 80 columns.
  const std::string steps =
      "start         1: 15         2: 14         3: 13         4: 9\n"
      " 1  2  3  4    1  2  3  4    1  2  3  4    1  2  3  4    1  2  3  4\n"
      "11  9 10  7   11  9 10  7   11  9 10  7   11  9 10  7   11  _ 10  7\n"
      " 6 13  _  8    6 13 15  8    6 13 15  8    6  _ 15  8    6  9 15  8\n"
      " 5 14 15 12    5 14  _ 12    5  _ 14 12    5 13 14 12    5 13 14 12\n"
      "\n"
      "5: 11\n"
      " 1  2  3  4\n"
      " _ 11 10  7\n"
      " 6  9 15  8\n"
      " 5 13 14 12\n";
  // The start and five moves make six boards. A board is 11 columns wide with gaps of 3, so five
  // take 67 columns and a sixth would need 81, which is why the last one wraps.
  const CliResult tiles = RunCli({"show", kTwenty, "15 14 13 9 11"});
  EXPECT_EQ(tiles.status, 0);
  EXPECT_EQ(tiles.out, steps);
  const CliResult letters = RunCli({"show", kTwenty, "DLUUL"});
  // Only the headings differ between the two notations. Each replacement inside a row keeps its
  // length, so the columns stay aligned; the last heading of a row has no padding and may shrink.
  // A heading that is not found makes replace throw, so these pairs must follow any change to the
  // expected text.
  std::string withLetters = steps;
  for (const auto& [tile, letter] :
       std::vector<std::pair<std::string, std::string>>{{"1: 15 ", "1: D  "},
                                                        {"2: 14 ", "2: L  "},
                                                        {"3: 13 ", "3: U  "},
                                                        {"4: 9\n", "4: U\n"},
                                                        {"5: 11\n", "5: L\n"}})
    withLetters.replace(withLetters.find(tile), tile.size(), letter);
  EXPECT_EQ(letters.out, withLetters) << "the same boards under the letters";

  // The legal moves before the bad one are still drawn: tile 9 is not next to the blank once 15
  // has moved, so the output stops after board 1.
  const CliResult illegal = RunCli({"show", kTwenty, "15", "9"});
  EXPECT_EQ(illegal.status, 1);
  EXPECT_EQ(illegal.out,
            "start         1: 15\n"
            " 1  2  3  4    1  2  3  4\n"
            "11  9 10  7   11  9 10  7\n"
            " 6 13  _  8    6 13 15  8\n"
            " 5 14 15 12    5 14  _ 12\n");
  EXPECT_EQ(illegal.err, "tessarion-cli show: move 2 (tile 9): tile 9 is not beside the blank\n");
}

// The blank's moves in every format of solve, and a line per result.
TEST(SolveCliFormats, LinesAndTheBlanksMoves) {
  const CliResult log = RunCli({"solve", "--moves", kTwenty});
  EXPECT_EQ(log.status, 0);
  const auto lines = Lines(log.out);
  // Stops the test here on a wrong count, since the indexing below would otherwise run past the
  // end.
  ASSERT_EQ(lines.size(), 8u) << log.out;
  EXPECT_EQ(lines[3], "20 moves:");
  EXPECT_EQ(lines[5], "blank moves: " + kTwentyBlank);
  EXPECT_EQ(RunCli({"solve", "--format", "line", kTwenty}).out, "20 moves: " + kTwentyTiles + "\n");
  EXPECT_EQ(RunCli({"solve", "--format", "line", "--moves", kTwenty}).out,
            "20 moves: " + kTwentyBlank + "\n");
  // The searched pieces leave the number of solutions open and fix only that the first blank
  // solution is the known path.
  const CliResult json = RunCli({"solve", "--json", "--moves", "--all", kTwenty});
  EXPECT_NE(json.out.find(",\"blank_moves\":\"" + kTwentyBlank + "\",\"solutions\":[["),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("]],\"blank_solutions\":[\"" + kTwentyBlank), std::string::npos);

  // A batch: each result under its line, bad lines included; --all gives a
  // line per solution; the last of --json and --format counts.
  const std::string batch =
      "1 2 6 3 4 9 7 5 12 14 8 15 13 10 11 0\n"
      "0 2 1 3 4 5 6 7 8 9 10 11 12 13 14 15\n"
      "1 2\n"
      "_ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  for (const char* jobs : {"1", "3"}) {
    // The output must be the same with one job and with three, so results keep the order of the
    // input. The bad third line sets the status to 2 without stopping the fourth from being
    // solved.
    const CliResult r = RunCli({"solve", "--goal", "upper-left", "--all", "--moves", "--json",
                                "--format", "line", "--jobs", jobs},
                               batch);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "1: 26 moves: LLURRDLUURDDLLLURURDRULULL\n"
              "1: 26 moves: LLURDRULURDLDLLURURRDLUULL\n"
              "2: unsolvable\n"
              "3: error: expected 16 numbers, got 2\n"
              "4: 0 moves\n");
    EXPECT_EQ(r.err, "tessarion-cli solve: line 3: expected 16 numbers, got 2\n");
  }
}

}  // namespace
}  // namespace tessarion::testing
