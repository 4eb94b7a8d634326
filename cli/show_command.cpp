/*
 * Draws a position, and the boards that a list of moves leads to, as text. The moves are played in
 * turn on one board, and a copy of it is kept after each legal move. Printing waits until the list
 * is complete or a move fails, because the boards stand side by side and have to be written row by
 * row across all of them.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "move_text.h"
#include "options.h"
#include "output.h"
#include "tessarion/board.h"

namespace tessarion::cli {

const CommandHelp kShowHelp = {
    "show", "tessarion-cli show POSITION [MOVES...]",
    "Usage: tessarion-cli show POSITION [MOVES...]\n"
    "\n"
    "Prints POSITION as a 4 x 4 board, the blank as _ (solve, check and show\n"
    "read it back as it is). With MOVES, prints the board before the first move\n"
    "and after each, under the move's number and the move as given, side by\n"
    "side as many as fit the width of the terminal (80 columns when standard\n"
    "output is not a terminal).\n"
    "\n"
    "POSITION and MOVES are given as to check: the position as one argument or\n"
    "as the first 16, the moves as tiles to slide (15 14 13) or as the blank's\n"
    "moves U, D, L and R (U swaps the blank with the tile above it).\n"
    "\n"
    "Exit status: 0; 1 when a move is illegal (the boards before it are\n"
    "printed); 2 when the position, a move or an option is bad.\n"};

namespace {

// Four cells of two characters and three spaces between them: 4 * 2 + 3 = 11. It has to match what
// BoardLines builds, since PrintBoards cuts or pads to this width.
constexpr int kBoardWidth = 11;  // " 1  2  3  4"
constexpr int kGap = 3;

// The four lines of a board: numbers right-aligned in two columns, the
// blank as _.
std::vector<std::string> BoardLines(const Board& board) {
  std::vector<std::string> lines(4);
  // Cell c belongs to row c / 4 and gets a space before it unless it starts the row: cell 6 is the
  // third of row 1.
  for (int c = 0; c < 16; ++c) {
    char cell[8];
    if (board[c] == 0)
      std::snprintf(cell, sizeof cell, "%2s", "_");
    else
      std::snprintf(cell, sizeof cell, "%2d", board[c]);
    (lines[c / 4] += c % 4 ? " " : "") += cell;
  }
  return lines;
}

// Boards in the output's width: that of the terminal, else 80 columns.
int BoardsPerRow() {
  int columns = 80;
  // A terminal may report a width of 0, in which case the 80 columns stay.
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    columns = size.ws_col;
  // n boards take 11n + 3(n - 1) columns, so one gap is added before dividing: 80 columns give 83
  // / 14 = 5 boards, 67 columns wide. At least 1, or the loop in PrintBoards would never advance.
  return std::max(1, (columns + kGap) / (kBoardWidth + kGap));
}

// Prints the boards, each under its title, side by side.
void PrintBoards(const std::vector<std::pair<std::string, Board>>& boards) {
  const std::size_t perRow = static_cast<std::size_t>(BoardsPerRow());
  for (std::size_t first = 0; first < boards.size(); first += perRow) {
    const std::size_t end = std::min(boards.size(), first + perRow);
    if (first > 0) std::cout << '\n';
    // Line -1 is the row of titles, 0 to 3 are the rows of the boards.
    for (int line = -1; line < 4; ++line) {
      std::string text;
      for (std::size_t b = first; b < end; ++b) {
        if (b > first) text.resize(text.size() + kGap, ' ');
        std::string part = line < 0 ? boards[b].first : BoardLines(boards[b].second)[line];
        // Pads a short title such as "start" and cuts one longer than a board, so that the columns
        // stay aligned.
        part.resize(kBoardWidth, ' ');
        text += part;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      std::cout << text << '\n';
    }
  }
}

}  // namespace

int ShowCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {}, {}, kShowHelp, parsed)) return *done;
  Board board{};
  std::vector<Move> moves;
  if (const int status = PositionAndMoves(parsed.positional, kShowHelp, board, moves);
      status != kExitOk)
    return status;
  if (moves.empty()) {
    for (const std::string& line : BoardLines(board)) std::cout << line << '\n';
    return kExitOk;
  }
  std::vector<std::pair<std::string, Board>> boards = {{"start", board}};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    std::string why;
    if (!PlayMove(board, moves[i], why)) {
      // The list holds the start and the boards of the moves before this one: if the third move is
      // illegal, the start and boards 1 and 2 are printed, then the message names move 3.
      PrintBoards(boards);
      Error() << "move " << i + 1 << " ("
              << (moves[i].blank ? moves[i].Text() : "tile " + moves[i].Text()) << "): " << why
              << '\n';
      return kExitFailure;
    }
    boards.emplace_back(std::to_string(i + 1) + ": " + moves[i].Text(), board);
  }
  PrintBoards(boards);
  return kExitOk;
}

}  // namespace tessarion::cli
