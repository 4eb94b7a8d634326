#include "tessarion/board.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace tessarion {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

struct Token {
  std::string_view text;
  int row;     // from 1: the token's line among the lines that hold any
  int column;  // from 1, within that line
};

// The tokens of the text, with the lines and columns they stand in.
std::vector<Token> Tokens(std::string_view text, int& rows) {
  std::vector<Token> tokens;
  rows = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find('\n', i), text.size());
    int column = 0;
    while (i < end) {
      while (i < end && IsSeparator(text[i])) ++i;
      const std::size_t start = i;
      while (i < end && !IsSeparator(text[i])) ++i;
      if (i > start) {
        if (column == 0) ++rows;
        tokens.push_back({text.substr(start, i - start), rows, ++column});
      }
    }
    i = end + 1;
  }
  return tokens;
}

// Whether the tokens stand as four lines of four: a grid, whose faults are
// named by row and column.
bool IsGrid(const std::vector<Token>& tokens, int rows) {
  if (rows != 4 || tokens.size() != 16) return false;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].column != static_cast<int>(k % 4) + 1) return false;
  return true;
}

std::string Cell(const Token& token) {
  return "row " + std::to_string(token.row) + ", column " + std::to_string(token.column);
}

}  // namespace

ParsedPosition ParsePosition(std::string_view text) {
  int rows = 0;
  const std::vector<Token> tokens = Tokens(text, rows);
  const bool grid = IsGrid(tokens, rows);

  ParsedPosition result;
  Board board{};
  // The token (from 1) that gave each number, and whether the blank was
  // written as 0.
  int seenAt[16] = {};
  bool blankAsZero = true;
  int count = 0;
  for (const Token& token : tokens) {
    ++count;
    const std::string where = grid ? " (" + Cell(token) + ")" : "";
    const std::string shown = token.text.size() > 20 ? std::string(token.text.substr(0, 20)) + "..."
                                                     : std::string(token.text);
    int value = 0;
    const bool underscore = token.text == "_";
    if (!underscore) {
      const auto [end, ec] =
          std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
      if (ec != std::errc() || end != token.text.data() + token.text.size()) {
        result.error = "'" + shown + "' is not a number" + where;
        return result;
      }
      if (value < 0 || value > 16) {
        result.error = "number " + shown + " is outside 0 to 15" + where;
        return result;
      }
    }
    // The blank may be written as 0, 16 or _.
    const bool writtenAsZero = !underscore && value == 0;
    if (underscore || value == 16) value = 0;
    if (seenAt[value] != 0) {
      const Token& first = tokens[static_cast<std::size_t>(seenAt[value] - 1)];
      result.error = value == 0 && !(blankAsZero && writtenAsZero)
                         ? "the blank appears twice"
                         : "number " + std::to_string(value) + " appears twice";
      if (grid)
        result.error += " (" + Cell(first) + " and " + Cell(token) + ")";
      else
        result.error +=
            " (entries " + std::to_string(seenAt[value]) + " and " + std::to_string(count) + ")";
      return result;
    }
    seenAt[value] = count;
    if (value == 0) blankAsZero = writtenAsZero;
    if (count <= 16) board[count - 1] = static_cast<std::int8_t>(value);
  }
  if (count != 16) {
    result.error = "expected 16 numbers, got " + std::to_string(count);
    return result;
  }
  result.board = board;
  return result;
}

std::string FormatPosition(const Board& board) {
  std::string text;
  for (int c = 0; c < 16; ++c) {
    if (c) text += ' ';
    text += std::to_string(board[c]);
  }
  return text;
}

}  // namespace tessarion
