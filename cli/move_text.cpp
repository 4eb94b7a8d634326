/*
 * Turns command-line words into a starting board and a list of moves, and plays those moves one at
 * a time. PositionAndMoves splits the arguments, has the position parsed first and gives the rest
 * to ParseMoves, which checks only how a move is written. Whether a move is possible depends on
 * the board at that point, so PlayMove decides it later.
 */
#include "move_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "output.h"
#include "position_input.h"

namespace tessarion::cli {

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '|' || c == '\r' || c == '\n';
}

// The tokens are views into the text and are valid only as long as it is. Runs of separators, also
// at either end, yield no empty tokens.
std::vector<std::string_view> Tokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// The edge that keeps the blank from going its way.
const char* Edge(BlankMove move) {
  switch (move) {
    case BlankMove::kUp: return "the top row";
    case BlankMove::kDown: return "the bottom row";
    case BlankMove::kLeft: return "the left column";
    case BlankMove::kRight: return "the right column";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

}  // namespace

std::string Move::Text() const {
  return blank ? std::string(1, BlankMoveLetter(*blank)) : std::to_string(tile);
}

bool ParseMoves(const std::vector<std::string>& args, std::vector<Move>& moves,
                std::string& error) {
  for (const std::string& arg : args) {
    for (const std::string_view token : Tokens(arg)) {
      int tile = 0;
      // A token counts as a number only when all of it is read. "15x" and numbers too large for an
      // int fall through to the letters and are rejected there, while "0" and "-3" are numbers out
      // of range.
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), tile);
      if (ec == std::errc() && end == token.data() + token.size()) {
        if (tile < 1 || tile > 15) {
          error = "move " + std::to_string(moves.size() + 1) + ": " + std::string(token) +
                  " is not a tile (1 to 15)";
          return false;
        }
        moves.push_back({tile, std::nullopt});
        continue;
      }
      // Gathered apart from the moves, so that a token with a bad letter adds none of its letters.
      std::vector<Move> letters;
      for (const char c : token) {
        const std::optional<BlankMove> blank = BlankMoveFromLetter(c);
        if (!blank) break;
        letters.push_back({0, blank});
      }
      if (letters.size() != token.size()) {
        // The first character that is no move, after the letters that are.
        const std::string_view bad = letters.empty() ? token : token.substr(letters.size(), 1);
        const std::string shown =
            bad.size() > 20 ? std::string(bad.substr(0, 20)) + "..." : std::string(bad);
        // With three moves already read, "ULX" is reported as move 6, 'X': three moves, two good
        // letters, then the bad one.
        error = "move " + std::to_string(moves.size() + letters.size() + 1) + ": '" +
                Printable(shown) + "' is neither a tile (1 to 15) nor U, D, L or R";
        return false;
      }
      moves.insert(moves.end(), letters.begin(), letters.end());
    }
  }
  return true;
}

int PositionAndMoves(const std::vector<std::string>& args, const CommandHelp& help, Board& board,
                     std::vector<Move>& moves) {
  if (args.empty()) {
    UsageError(help, "no position given");
    return kExitUsage;
  }
  // One argument with the whole position (quoted), or one number per
  // argument.
  const std::size_t used = CountNumbers(args[0]) > 1 ? 1 : std::min<std::size_t>(16, args.size());
  std::string text;
  // Adds a space before each argument but the first, so sixteen separate numbers parse like one
  // quoted line.
  for (std::size_t i = 0; i < used; ++i) (text += i ? " " : "") += args[i];
  const ParsedPosition position = ParsePosition(text);
  if (!position.board) {
    std::string shown = text.size() > 80 ? text.substr(0, 80) + "..." : text;
    // A grid is shown on one line of the message, its rows parted by '/'.
    for (char& c : shown)
      if (c == '\n') c = '/';
    Error() << "bad position '" << Printable(shown) << "': " << Printable(position.error) << '\n';
    return kExitUsage;
  }
  board = *position.board;
  std::string error;
  if (!ParseMoves(std::vector<std::string>(args.begin() + static_cast<long>(used), args.end()),
                  moves, error)) {
    Error() << error << '\n';
    return kExitUsage;
  }
  return kExitOk;
}

bool PlayMove(Board& board, const Move& move, std::string& why) {
  if (move.blank) {
    // 0 means that no tile lies on that side, so the blank is at the edge.
    const int tile = TileMovedBy(board, *move.blank);
    if (tile == 0) {
      why = std::string("the blank is on ") + Edge(*move.blank);
      return false;
    }
    // The result needs no test: the tile was just found beside the blank.
    SlideTile(board, tile);
    return true;
  }
  if (!SlideTile(board, move.tile)) {
    why = "tile " + std::to_string(move.tile) + " is not beside the blank";
    return false;
  }
  return true;
}

std::string MovesCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " move" : " moves");
}

}  // namespace tessarion::cli
