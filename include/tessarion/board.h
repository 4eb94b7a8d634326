// Positions of the 15-puzzle: the board, the two goals, the text form of a
// position and random positions.
//
// A board lists the 16 cells in reading order (cell = row * 4 + column, rows
// from the top), each holding a tile number 1..15 or 0 for the blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarion {

// 16 cells, each a tile number 1..15 or 0 for the blank.
struct alignas(16) Board {
  std::int8_t cells[16];

  constexpr std::int8_t& operator[](int i) { return cells[i]; }
  constexpr std::int8_t operator[](int i) const { return cells[i]; }
  friend constexpr bool operator==(const Board&, const Board&) = default;
};

// The two goals, numbered as the window lists them.
enum class GoalOrientation : int {
  kUpperLeft = 0,   // "Blank in upper left corner": tile t on cell t
  kLowerRight = 1,  // "Blank in lower right corner": tile t on cell t - 1
};

// "upper-left" or "lower-right": the goal's name in the tool and the module.
std::string_view GoalName(GoalOrientation goal);
// The goal with that name, if any.
std::optional<GoalOrientation> GoalFromName(std::string_view name);

// The board of a goal: the position it asks for.
Board GoalBoard(GoalOrientation goal);

// True when the board holds each of 0..15 exactly once.
bool IsPermutation(const Board& board);

// True when the board is a permutation that can reach the goal: half of all
// permutations can, and the other half can reach the other goal's mirror
// image only.
bool IsSolvable(const Board& board, GoalOrientation goal);

struct ParsedPosition {
  std::optional<Board> board;  // set when the text is a valid position
  std::string error;           // otherwise what is wrong, for the user
};

// How a grid is written, as messages about a grid cut short end.
inline constexpr std::string_view kGridRule =
    "expected four lines of four numbers in a row (a blank line or a comment ends a grid)";

// Parses a position: 16 numbers 0..15 in reading order, separated by
// blanks, tabs, commas or line breaks; the blank is 0, 16 or "_". A
// byte-order mark at the start is skipped, and so are blank lines and
// comment lines (starting with '#'); a comma may end a line, but a field
// between two commas or before the first may not be empty. Text whose
// first two lines of numbers hold four each must be a grid, four lines of
// four numbers one after another: a blank line or a comment before its
// fourth line ends it, as in a file of positions ("the grid ends after 2
// lines: " and kGridRule). The error names the first fault: an empty field,
// a grid of another shape, a token that is not a number or has a sign, a
// number outside 0..15, a count other than 16, or a number (or the blank)
// given twice. A grid names the cell of a fault by its row and column
// ("'x' is not a number (row 3, column 2)"); other text the places among
// the 16 entries ("number 1 appears twice (entries 1 and 2)").
ParsedPosition ParsePosition(std::string_view text);

// "1 2 3 4 5 ... 0": the board's 16 numbers in reading order.
std::string FormatPosition(const Board& board);

// The moves of the blank, named by the way it goes: kUp swaps the blank with
// the tile above it, which slides down.
enum class BlankMove : std::uint8_t { kUp, kDown, kLeft, kRight };

// 'U', 'D', 'L' or 'R'.
char BlankMoveLetter(BlankMove move);
// The move of a letter, upper or lower case; nothing for another character.
std::optional<BlankMove> BlankMoveFromLetter(char letter);

// The tile that the blank's move slides, or 0 when the blank is at that edge
// of the board. The board must hold a blank.
int TileMovedBy(const Board& board, BlankMove move);
// The blank's move that slides `tile`; nothing when `tile` is not a tile
// (1..15) beside the blank.
std::optional<BlankMove> BlankMoveOf(const Board& board, int tile);
// Slides `tile` into the blank and returns true when the tile is beside the
// blank; otherwise returns false and leaves the board as it was.
bool SlideTile(Board& board, int tile);
// The tiles of a solution from `board`, in the order of play, as the moves
// of the blank: "DRRU...". A tile that is not beside the blank ends the text.
std::string BlankMovesText(Board board, const std::vector<int>& tiles);

// Random positions from a seeded generator: the same seed gives the same
// positions on every machine, those of 'tessarion-cli random --seed S'.
class PositionGenerator {
 public:
  PositionGenerator(std::uint32_t seed, GoalOrientation goal);
  // A uniformly random position that can reach the goal (the window's
  // "Random").
  Board Next();
  // The same for another goal: the draws are those of Next(), whatever the
  // goal, only the repair of an odd shuffle depends on it.
  Board Next(GoalOrientation goal);
  // The goal after `moves` random moves of the blank, each to a neighbouring
  // cell other than the one it just left: at most `moves` moves from the
  // goal ('tessarion-cli random --moves K').
  Board NextWalk(std::uint64_t moves);

 private:
  int Draw(int n);
  std::uint32_t state_;
  GoalOrientation goal_;
};

// The first `count` positions of PositionGenerator(seed, goal).Next().
std::vector<Board> RandomPositions(std::size_t count, std::uint32_t seed, GoalOrientation goal);

}  // namespace tessarion
