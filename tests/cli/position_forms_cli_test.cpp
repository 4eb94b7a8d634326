// The forms of a position that solve, readout, check and show read: a line
// of 16 numbers or a grid of four lines of four, blanks or commas between
// the numbers, the blank as 0, 16 or _; and what a form that is none of
// them is told.
#include <gtest/gtest.h>

#include <csignal>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

// One move from the goal (tile 15 to slide), in several forms.
const std::string kGrid = "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 0 15\n";
const std::string kLine = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15\n";

TEST(PositionFormsCli, AcceptedAndRefusedFormsInABatch) {
  struct Case {
    const char* form;
    std::string input;
    std::string out;  // solve --format line
    std::string err;  // without "tessarion-cli solve: "
  };
  const Case cases[] = {
      {"a line", kLine, "1: 1 move: 15\n", ""},
      {"commas", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15\n", "1: 1 move: 15\n", ""},
      {"the blank as 16", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 16 15\n", "1: 1 move: 15\n", ""},
      {"the blank as _", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 _ 15", "1: 1 move: 15\n", ""},
      {"a grid", kGrid, "1: 1 move: 15\n", ""},
      {"a grid in columns", "  1  2  3  4\n  5  6  7  8\n  9 10 11 12\n 13 14  _ 15\n",
       "1: 1 move: 15\n", ""},
      {"a grid with commas, tabs and CRLF", "1,2,3,4\r\n5,\t6,\t7,\t8\r\n9,10,11,12\r\n13,14,16,15",
       "1: 1 move: 15\n", ""},
      {"grids and lines mixed", "# two grids, a line\n\n" + kGrid + kGrid + kLine + "\n" + kGrid,
       "3: 1 move: 15\n7: 1 move: 15\n11: 1 move: 15\n13: 1 move: 15\n", ""},
      // Refused, and the batch goes on.
      {"too few numbers", "1 2 3\n" + kLine,
       "1: error: expected 16 numbers, got 3\n2: 1 move: 15\n",
       "line 1: expected 16 numbers, got 3\n"},
      {"a number out of range", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 17 15\n",
       "1: error: number 17 is outside 0 to 15\n", "line 1: number 17 is outside 0 to 15\n"},
      {"two blanks", "1 2 3 4 5 6 7 8 9 10 11 12 13 0 _ 15\n",
       "1: error: the blank appears twice (entries 14 and 15)\n",
       "line 1: the blank appears twice (entries 14 and 15)\n"},
      {"a single row of four", "1 2 3 4\n", "1: error: expected 16 numbers, got 4\n",
       "line 1: expected 16 numbers, got 4\n"},
      {"a grid cut short by a blank line", "1 2 3 4\n5 6 7 8\n\n" + kLine,
       "1: error: the grid ends after 2 lines: expected four lines of four numbers in a row (a "
       "blank line or a comment ends a grid)\n"
       "4: 1 move: 15\n",
       "line 1: the grid ends after 2 lines: expected four lines of four numbers in a row (a blank "
       "line or a comment ends a grid)\n"},
      {"a comment inside a grid", "1 2 3 4\n5 6 7 8\n# the last rows\n9 10 11 12\n13 14 0 15\n",
       "1: error: the grid ends after 2 lines: expected four lines of four numbers in a row (a "
       "blank line or a comment ends a grid)\n4: error: the grid ends after 2 lines: expected "
       "four lines of four numbers in a row (a blank line or a comment ends a grid)\n",
       "line 1: the grid ends after 2 lines: expected four lines of four numbers in a row (a "
       "blank line or a comment ends a grid)\nline 4: the grid ends after 2 lines: expected four "
       "lines of four numbers in a row (a blank line or a comment ends a grid)\n"},
      {"a grid cut short by a line of 16", "1 2 3 4\n5 6 7 8\n9 10 11 12\n" + kLine,
       "1: error: the grid ends after 3 lines: expected four lines of four numbers in a row (a "
       "blank line or a comment ends a grid)\n"
       "4: 1 move: 15\n",
       "line 1: the grid ends after 3 lines: expected four lines of four numbers in a row (a blank "
       "line or a comment ends a grid)\n"},
      {"a short row", "# row 2\n1 2 3 4\n5 6 7\n9 10 11 12 8\n13 14 0 15\n" + kLine,
       "2: error: row 2 of the grid has 3 numbers, not 4\n6: 1 move: 15\n",
       "line 2: row 2 of the grid has 3 numbers, not 4\n"},
      {"not a number in a grid", "1 2 3 4\n5 6 7 8\n9 x 11 12\n13 14 0 15\n",
       "1: error: 'x' is not a number (row 3, column 2)\n",
       "line 1: 'x' is not a number (row 3, column 2)\n"},
      {"a tile twice in a grid", "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 0 2\n",
       "1: error: number 2 appears twice (row 1, column 2 and row 4, column 4)\n",
       "line 1: number 2 appears twice (row 1, column 2 and row 4, column 4)\n"},
      // Grids one after the other: once one is wrong, no position is made of
      // the rows of two; the reader goes on after the next blank line.
      {"a grid of three rows before two grids",
       "1 2 3 4\n5 6 7 8\n9 10 11 12\n" + kGrid + kGrid + "\n" + kLine,
       "1: error: number 1 appears twice (row 1, column 1 and row 4, column 1); lines 5 to 11 "
       "skipped, up to the next blank line\n13: 1 move: 15\n",
       "line 1: number 1 appears twice (row 1, column 1 and row 4, column 1); lines 5 to 11 "
       "skipped, up to the next blank line\n"},
      {"a fifth row", kGrid + "9 10 11 12\n\n" + kLine,
       "1: 1 move: 15\n5: error: a fifth line after the grid of line 1: a grid has four lines of "
       "four numbers\n7: 1 move: 15\n",
       "line 5: a fifth line after the grid of line 1: a grid has four lines of four numbers\n"},
      {"a byte-order mark", "\xEF\xBB\xBF" + kLine, "1: 1 move: 15\n", ""},
      {"an empty field", "1,2,,3,4,5,6,7,8,9,10,11,12,13,14,0,15\n",
       "1: error: an empty field: a comma with no number before it\n",
       "line 1: an empty field: a comma with no number before it\n"},
      {"a sign", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 -0 15\n",
       "1: error: '-0' has a sign: the numbers are 0 to 15, written without one\n",
       "line 1: '-0' has a sign: the numbers are 0 to 15, written without one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const CliResult r = RunCli({"solve", "--format", "line", "--jobs", "1"}, c.input);
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 2);
    EXPECT_EQ(r.out, c.out);
    std::string err;
    for (const std::string& line : Lines(c.err)) err += "tessarion-cli solve: " + line + "\n";
    EXPECT_EQ(r.err, err);
  }
}

TEST(PositionFormsCli, TheRecordOfAGridHasItsFirstLine) {
  const std::string input = "# a grid\n" + kGrid + "1 2 3 4\n5 6 7 8\n";
  for (const char* jobs : {"1", "2"}) {
    const CliResult r = RunCli({"solve", "--json", "--jobs", jobs}, input);
    EXPECT_EQ(r.status, 2);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(
        lines[0].rfind("{\"line\":2,\"position\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15],", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1],
              "{\"line\":6,\"error\":\"the grid ends after 2 lines: expected four lines of four "
              "numbers in a row (a blank line or a comment ends a grid)\"}");
  }
  const CliResult readout = RunCli({"readout", "-"}, kGrid);
  EXPECT_EQ(readout.status, 0) << readout.err;
  EXPECT_EQ(Lines(readout.out)[0], "manhattan  1");
}

// A grid typed at a terminal is solved once its fourth row is in, without
// waiting for more input.
TEST(PositionFormsCli, AGridIsSolvedAsSoonAsItIsComplete) {
  CliRun run;
  run.in = CliRun::In::kOpenPipe;
  run.input = kGrid;
  run.signal = SIGTERM;
  run.signalAfterOut = "1 move: 15";
  const CliResult r = RunCli({"solve", "--format", "line"}, run);
  EXPECT_EQ(r.status, 143);
  EXPECT_EQ(r.out, "1: 1 move: 15\n");
}

// The progress of a batch on a terminal counts a grid as one position:
// here five, of which the second takes the half second that a pause of the
// tool makes the first second of the batch.
TEST(PositionFormsCli, TheProgressCountsAGridAsOnePosition) {
  CliRun run;
  run.input = kGrid + "3 7 4 1\n15 10 12 14\n0 8 11 5\n13 6 2 9\n# c\n" + kLine +
              "1 2 3 4\n5 6 7 8\n\n" + kLine;
  run.errTerminal = true;
  run.signalAfterOut = "1: 1 move";
  run.pauseMs = 1200;
  const CliResult r = RunCli({"solve", "--format", "line", "--jobs", "1", "--threads", "2"}, run);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Lines(r.out).size(), 5u) << r.out;
  EXPECT_NE(r.err.find("\r2 / 5 positions"), std::string::npos) << r.err;
}

// Positions typed at a terminal get no progress line: it would be drawn
// into the line being typed. (Here the typing pauses past the first
// second, after which a batch from elsewhere shows its progress.)
TEST(PositionFormsCli, NoProgressWhilePositionsAreTyped) {
  CliRun run;
  run.input = kLine + kLine + kLine;
  run.errTerminal = true;
  run.in = CliRun::In::kTerminal;
  run.signalAfterOut = "1: 1 move";
  run.pauseMs = 1200;
  const CliResult r = RunCli({"solve", "--format", "line", "--jobs", "1"}, run);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1: 1 move: 15\n2: 1 move: 15\n3: 1 move: 15\n");
  EXPECT_EQ(r.err.find("positions"), std::string::npos) << r.err;
}

TEST(PositionFormsCli, PositionsInTheArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"solve", "--format=line", kGrid}, 0, "1 move: 15\n", ""},
      {{"solve", "--format=line", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
        "13", "14", "_", "15"},
       0,
       "1 move: 15\n",
       ""},
      {{"solve", "1 2 3 4\n5 x 7 8\n9 10 11 12\n13 14 0 15"},
       2,
       "",
       "tessarion-cli solve: bad position '1 2 3 4 / 5 x 7 8 / 9 10 11 12 / 13 14 0 15': 'x' is "
       "not "
       "a number (row 2, column 2)\n"},
      {{"show", kGrid}, 0, " 1  2  3  4\n 5  6  7  8\n 9 10 11 12\n13 14  _ 15\n", ""},
      // The same grid rules as in a file.
      {{"solve", "1 2 3 4\n5 6 7 8\n9 10 11 12 13 14 0 15"},
       2,
       "",
       "tessarion-cli solve: bad position '1 2 3 4 / 5 6 7 8 / 9 10 11 12 13 14 0 15': the grid "
       "ends after 3 lines: expected four lines of four numbers in a row (a blank line or a "
       "comment ends a grid)\n"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace tessarion::testing
