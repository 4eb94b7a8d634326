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

// The tokens of the text, with the lines and columns they stand in; false
// when a line has an empty field (a comma with no number since the line's
// start or the comma before; a comma may end a line).
bool Tokens(std::string_view text, std::vector<Token>& tokens, int& rows) {
  tokens.clear();
  rows = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find('\n', i), text.size());
    int column = 0;
    bool fieldOpen = true;  // no number since the line's start or a comma
    while (i < end) {
      for (; i < end && IsSeparator(text[i]); ++i) {
        if (text[i] != ',') continue;
        if (fieldOpen) return false;
        fieldOpen = true;
      }
      const std::size_t start = i;
      while (i < end && !IsSeparator(text[i])) ++i;
      if (i > start) {
        if (column == 0) ++rows;
        tokens.push_back({text.substr(start, i - start), rows, ++column});
        fieldOpen = false;
      }
    }
    i = end + 1;
  }
  return true;
}

// Whether the tokens stand as four lines of four: a grid, whose faults are
// named by row and column.
bool IsGrid(const std::vector<Token>& tokens, int rows) {
  if (rows != 4 || tokens.size() != 16) return false;
  for (std::size_t k = 0; k < tokens.size(); ++k)
    if (tokens[k].column != static_cast<int>(k % 4) + 1) return false;
  return true;
}

// Text whose first two lines hold four numbers each is a grid, as the lines
// of a file are: what is wrong with it as one, or empty. (Other text of
// several lines is numbers in reading order, as a paste may bring them.)
std::string GridFault(const std::vector<Token>& tokens, int rows) {
  if (rows < 2) return {};
  const auto inRow = [&](int row) {
    return static_cast<int>(
        std::count_if(tokens.begin(), tokens.end(), [&](const Token& t) { return t.row == row; }));
  };
  if (inRow(1) != 4 || inRow(2) != 4) return {};
  if (rows < 4)
    return "the grid ends after " + std::to_string(rows) +
           " lines: expected four lines of four numbers";
  for (int row = 2; row <= rows; ++row)
    if (const int numbers = inRow(row); numbers != 4 || row > 4)
      return row > 4
                 ? "the grid has " + std::to_string(rows) + " lines, not 4"
                 : "row " + std::to_string(row) + " of the grid has " + std::to_string(numbers) +
                       (numbers == 1 ? " number" : " numbers") + ", not 4";
  return {};
}

std::string Cell(const Token& token) {
  return "row " + std::to_string(token.row) + ", column " + std::to_string(token.column);
}

}  // namespace

ParsedPosition ParsePosition(std::string_view text) {
  // A byte-order mark, as some editors write at the start of a file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ParsedPosition result;
  int rows = 0;
  std::vector<Token> tokens;
  if (!Tokens(text, tokens, rows)) {
    result.error = "an empty field: a comma with no number before it";
    return result;
  }
  const bool grid = IsGrid(tokens, rows);
  if (std::string fault = GridFault(tokens, rows); !fault.empty()) {
    result.error = std::move(fault);
    return result;
  }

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
    if (token.text[0] == '+' || token.text[0] == '-') {
      result.error =
          "'" + shown + "' has a sign: the numbers are 0 to 15, written without one" + where;
      return result;
    }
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
    if (tokens.size() != 16) continue;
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
    board[count - 1] = static_cast<std::int8_t>(value);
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
