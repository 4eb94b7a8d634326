// Moves as people write them, for `check` and `show`: the tiles to slide,
// or the moves of the blank (U, D, L, R: the way the blank goes).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "tessarion/board.h"

namespace tessarion::cli {

struct Move {
  int tile = 0;                    // the tile to slide, when given as a tile
  std::optional<BlankMove> blank;  // otherwise the blank's move
  // "15" or "U": the move as given.
  std::string Text() const;
};

// The moves of `args`: tiles 1 to 15 and the letters U, D, L, R in either
// case (each letter a move: "ULDR" is four), apart by blanks, commas or '|'
// (so that the log's "| 15 | 14 |" reads as it is). False after filling
// `error` with the first token that is no move.
bool ParseMoves(const std::vector<std::string>& args, std::vector<Move>& moves, std::string& error);

// The position and the moves of `check` and `show`: the position is the
// first argument when that holds more than one number (a line or a grid),
// else the first 16 arguments; the moves are the arguments after it.
// Returns 0, or 2 after telling the user what is wrong.
int PositionAndMoves(const std::vector<std::string>& args, const CommandHelp& help, Board& board,
                     std::vector<Move>& moves);

// Plays `move` on `board` and returns true when it is legal; otherwise
// returns false with the board unchanged and `why` set ("tile 7 is not
// beside the blank", "the blank is on the top row").
bool PlayMove(Board& board, const Move& move, std::string& why);

// "1 move", "20 moves".
std::string MovesCount(std::size_t count);

}  // namespace tessarion::cli
