// The public functions of tessarion/board.h: the goals, the permutation and
// solvability tests, the moves of the blank, the text form of a position and
// the random positions.
#include "tessarion/board.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/random_board.h"
#include "model/snake_board.h"

namespace tessarion {

Board GoalBoard(GoalOrientation goal) {
  Board b{};
  for (int c = 0; c < 16; ++c)
    b[c] = static_cast<std::int8_t>(goal == GoalOrientation::kLowerRight ? (c + 1) % 16 : c);
  return b;
}

bool IsPermutation(const Board& board) {
  unsigned seen = 0;
  for (int c = 0; c < 16; ++c) {
    if (board[c] < 0 || board[c] > 15) return false;
    seen |= 1u << board[c];
  }
  return seen == 0xFFFFu;
}

std::string_view GoalName(GoalOrientation goal) {
  return goal == GoalOrientation::kUpperLeft ? "upper-left" : "lower-right";
}

std::optional<GoalOrientation> GoalFromName(std::string_view name) {
  for (const GoalOrientation goal : {GoalOrientation::kUpperLeft, GoalOrientation::kLowerRight})
    if (name == GoalName(goal)) return goal;
  return std::nullopt;
}

bool IsSolvable(const Board& board, GoalOrientation goal) {
  return IsPermutation(board) && InversionParity(ToInternalBoard(board, goal)) == 0;
}

// The moves of the blank.
namespace {

// The cell of the blank; -1 when there is none.
int FindBlank(const Board& board) {
  for (int c = 0; c < 16; ++c)
    if (board[c] == 0) return c;
  return -1;
}

// The cell the blank goes to, or -1 past the edge.
int Destination(int blank, BlankMove move) {
  const int row = blank / 4, column = blank % 4;
  switch (move) {
    case BlankMove::kUp: return row > 0 ? blank - 4 : -1;
    case BlankMove::kDown: return row < 3 ? blank + 4 : -1;
    case BlankMove::kLeft: return column > 0 ? blank - 1 : -1;
    case BlankMove::kRight: return column < 3 ? blank + 1 : -1;
  }
  return -1;
}

constexpr BlankMove kMoves[] = {BlankMove::kUp, BlankMove::kDown, BlankMove::kLeft,
                                BlankMove::kRight};

}  // namespace

char BlankMoveLetter(BlankMove move) { return "UDLR"[static_cast<int>(move)]; }

std::optional<BlankMove> BlankMoveFromLetter(char letter) {
  for (const BlankMove move : kMoves)
    if (letter == BlankMoveLetter(move) || letter == BlankMoveLetter(move) - 'A' + 'a') return move;
  return std::nullopt;
}

int TileMovedBy(const Board& board, BlankMove move) {
  const int blank = FindBlank(board);
  const int to = blank < 0 ? -1 : Destination(blank, move);
  return to < 0 ? 0 : board[to];
}

std::optional<BlankMove> BlankMoveOf(const Board& board, int tile) {
  if (tile < 1 || tile > 15) return std::nullopt;
  for (const BlankMove move : kMoves)
    if (TileMovedBy(board, move) == tile) return move;
  return std::nullopt;
}

bool SlideTile(Board& board, int tile) {
  const std::optional<BlankMove> move = BlankMoveOf(board, tile);
  if (!move) return false;
  const int blank = FindBlank(board);
  const int from = Destination(blank, *move);
  board[blank] = board[from];
  board[from] = 0;
  return true;
}

std::string BlankMovesText(Board board, const std::vector<int>& tiles) {
  std::string text;
  for (const int tile : tiles) {
    const std::optional<BlankMove> move = BlankMoveOf(board, tile);
    if (!move) break;
    text += BlankMoveLetter(*move);
    SlideTile(board, tile);
  }
  return text;
}

// The text form of a position.
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

struct Token {
  std::string_view text;
  int row;     // from 1: the token's line among the lines that hold any
  int column;  // from 1, within that line
};

// The tokens of the text, with the lines and columns they stand in; false
// when a line has an empty field (a comma with no number since the line's
// start or the comma before; a comma may end a line). Comment lines (their
// first character other than a blank is '#') hold no tokens. `breakAfter`
// is the first row after which a blank line or a comment comes before
// another row, 0 when none does.
bool Tokens(std::string_view text, std::vector<Token>& tokens, int& rows, int& breakAfter) {
  tokens.clear();
  rows = 0;
  breakAfter = 0;
  bool broken = false;  // a blank line or comment since the last row
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find('\n', i), text.size());
    const std::size_t first = text.find_first_not_of(" \t\r", i);
    if (first >= end || text[first] == '#') {
      broken = rows > 0;
      i = end + 1;
      continue;
    }
    if (broken && breakAfter == 0) breakAfter = rows;
    broken = false;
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
std::string GridFault(const std::vector<Token>& tokens, int rows, int breakAfter) {
  if (rows < 2) return {};
  const auto inRow = [&](int row) {
    return static_cast<int>(
        std::count_if(tokens.begin(), tokens.end(), [&](const Token& t) { return t.row == row; }));
  };
  if (inRow(1) != 4 || inRow(2) != 4) return {};
  // As in a file, where grids follow one another: a grid's lines come one
  // after another, so that no position is made of the rows of two.
  if (breakAfter > 0 && breakAfter < 4)
    return "the grid ends after " + std::to_string(breakAfter) +
           (breakAfter == 1 ? " line" : " lines") + ": " + std::string(kGridRule);
  if (rows < 4)
    return "the grid ends after " + std::to_string(rows) + " lines: " + std::string(kGridRule);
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
  int breakAfter = 0;
  std::vector<Token> tokens;
  if (!Tokens(text, tokens, rows, breakAfter)) {
    result.error = "an empty field: a comma with no number before it";
    return result;
  }
  const bool grid = IsGrid(tokens, rows);
  if (std::string fault = GridFault(tokens, rows, breakAfter); !fault.empty()) {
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
    const bool sign = token.text[0] == '+' || token.text[0] == '-';
    if (sign && token.text.size() > 1 && token.text[1] >= '0' && token.text[1] <= '9') {
      result.error =
          "'" + shown + "' has a sign: the numbers are 0 to 15, written without one" + where;
      return result;
    }
    // A line of a grid drawn in boxes, "+----+----+" or "|", as text pasted
    // from elsewhere brings it.
    if (token.text.find_first_not_of("+-|=") == std::string_view::npos) {
      result.error = "'" + shown +
                     "' is not a number: a grid is read without its lines, four lines of four "
                     "numbers" +
                     where;
      return result;
    }
    if (!underscore) {
      const auto [end, ec] =
          std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
      if (ec == std::errc::result_out_of_range && end == token.text.data() + token.text.size()) {
        result.error = "number " + shown + " is outside 0 to 15" + where;
        return result;
      }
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

// Random positions.
PositionGenerator::PositionGenerator(std::uint32_t seed, GoalOrientation goal)
    : state_(seed), goal_(goal) {}

Board PositionGenerator::Next() { return Next(goal_); }

Board PositionGenerator::Next(GoalOrientation goal) {
  RandomSource source(state_);
  Board board{};
  RandomBoard(board, goal, source);
  state_ = source.State();
  return board;
}

int PositionGenerator::Draw(int n) {
  // The generator gives 15 bits a number: draws past the last whole
  // multiple of n are repeated, so that every choice is as likely.
  RandomSource source(state_);
  const int limit = 32768 - 32768 % n;
  int r;
  do {
    r = source.Next();
  } while (r >= limit);
  state_ = source.State();
  return r % n;
}

Board PositionGenerator::NextWalk(std::uint64_t moves) {
  Board board = GoalBoard(goal_);
  int blank = goal_ == GoalOrientation::kUpperLeft ? 0 : 15;
  int previous = -1;
  for (std::uint64_t m = 0; m < moves; ++m) {
    int choices[4];
    int n = 0;
    const int row = blank / 4, column = blank % 4;
    for (const int next : {row > 0 ? blank - 4 : -1, row < 3 ? blank + 4 : -1,
                           column > 0 ? blank - 1 : -1, column < 3 ? blank + 1 : -1})
      if (next != -1 && next != previous) choices[n++] = next;
    const int next = choices[Draw(n)];
    board[blank] = board[next];
    board[next] = 0;
    previous = blank;
    blank = next;
  }
  return board;
}

std::vector<Board> RandomPositions(std::size_t count, std::uint32_t seed, GoalOrientation goal) {
  PositionGenerator generator(seed, goal);
  std::vector<Board> boards(count);
  for (Board& board : boards) board = generator.Next();
  return boards;
}

}  // namespace tessarion
