#include "tessarion/board.h"

#include <charconv>
#include <vector>

namespace tessarion {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

}  // namespace

ParsedPosition ParsePosition(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }

  ParsedPosition result;
  Board board{};
  int seenAt[16];
  for (int& s : seenAt) s = 0;
  int count = 0;
  for (std::string_view token : tokens) {
    ++count;
    int value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    const std::string shown =
        token.size() > 20 ? std::string(token.substr(0, 20)) + "..." : std::string(token);
    if (ec != std::errc() || end != token.data() + token.size()) {
      result.error = "'" + shown + "' is not a number";
      return result;
    }
    if (value < 0 || value > 15) {
      result.error = "number " + shown + " is outside 0 to 15";
      return result;
    }
    if (seenAt[value] != 0) {
      result.error = "number " + std::to_string(value) + " appears twice (numbers " +
                     std::to_string(seenAt[value]) + " and " + std::to_string(count) + ")";
      return result;
    }
    seenAt[value] = count;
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
