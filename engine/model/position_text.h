// Positions as text: 16 numbers 0..15 (0 = blank) in reading order, rows
// from the top, separated by blanks, tabs or commas.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/board.h"

namespace tessarion {

struct ParsedPosition {
  std::optional<Board> board;  // set when the text is a valid position
  std::string error;           // otherwise what is wrong, for the user
};

// Parses a position in the window's numbering. The error names the first
// fault: a token that is not a number, a number outside 0..15, a number given
// twice, or a count other than 16.
ParsedPosition ParsePosition(std::string_view text);

// "1 2 3 4 5 ... 0": the board's 16 numbers in reading order.
std::string FormatPosition(const Board& board);

}  // namespace tessarion
