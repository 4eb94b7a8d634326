// The Manhattan distance plus linear conflicts as a bound (bound.h).
//
// Two tiles in their goal row, in each other's way (the one that belongs
// further left stands right of the other), cannot both stay in the row: one
// leaves it and comes back, two moves the Manhattan distance does not count.
// A row whose tiles of that row need k of them to leave before the rest are
// in order adds 2k; so does every column, and rows and columns add up, since
// the moves they add are vertical for rows and horizontal for columns.
// (Linear conflicts: Hansson, Mayer and Yung, 1992.)
//
// A line (a row or a column) is coded by what stands on its four cells: for
// each cell, where in the line its tile belongs if it belongs to the line,
// or 4 (a tile of another line, or the blank): 625 codes, whose conflicts a
// table holds. A move takes a tile out of one line across the move and into
// the next, and along a third, whose order it keeps: three codes change by a
// sum known from the tile alone, and two conflicts are read. The codes live
// in the walk's context beside the board; the node carries the bound.
#pragma once

#include <array>
#include <cstdint>

#include "model/snake_board.h"
#include "search/manhattan_bound.h"
#include "search/moves.h"
#include "tessarion/tables.h"

namespace tessarion {

// Lines 0-3 are the rows from the top, 4-7 the columns from the left.
inline constexpr int kLineCount = 8;
constexpr int RowLine(int cell) { return SnakeOrder[cell] / 4; }
constexpr int ColumnLine(int cell) { return 4 + SnakeOrder[cell] % 4; }

// kLineValue[line][tile]: where in the line the tile belongs, 4 when it
// belongs to another line (and for the blank).
inline constexpr auto kLineValue = [] {
  std::array<std::array<std::int8_t, 16>, kLineCount> v{};
  for (int line = 0; line < kLineCount; ++line)
    for (int tile = 0; tile < 16; ++tile) {
      const int row = SnakeOrder[tile] / 4, column = SnakeOrder[tile] % 4;
      v[line][tile] = tile == 0                         ? 4
                      : line < 4 && row == line         ? static_cast<std::int8_t>(column)
                      : line >= 4 && column == line - 4 ? static_cast<std::int8_t>(row)
                                                        : 4;
    }
  return v;
}();

// The weight of a line's cell: the cells of a row from the left, of a column
// from the top, have the digits 1, 5, 25, 125 of the code.
inline constexpr std::array<int, 4> kDigitWeight = {1, 5, 25, 125};

// kLineConflicts[code]: twice the tiles that must leave the line before the
// rest stand in order (those outside the longest increasing run of values).
inline constexpr auto kLineConflicts = [] {
  std::array<std::int8_t, 625> t{};
  for (int code = 0; code < 625; ++code) {
    int values[4], count = 0;
    for (int p = 0, c = code; p < 4; ++p, c /= 5)
      if (c % 5 != 4) values[count++] = c % 5;
    int longest[4] = {}, best = 0;
    for (int i = 0; i < count; ++i) {
      longest[i] = 1;
      for (int j = 0; j < i; ++j)
        if (values[j] < values[i] && longest[j] + 1 > longest[i]) longest[i] = longest[j] + 1;
      if (longest[i] > best) best = longest[i];
    }
    t[code] = static_cast<std::int8_t>(2 * (count - best));
  }
  return t;
}();

using LineCodes = std::array<std::int16_t, kLineCount>;

// The codes of the lines of an internal board.
LineCodes LineCodesOf(const Board& board);
// The Manhattan distance plus the conflicts of every line of the board.
int LinearConflictBoundOf(const Board& board);

struct LinearConflictBound {
  struct Context {
    Board board;
    LineCodes line;
  };
  struct Node {
    int h;
  };
  struct Plan {
    int tile;
    int h;
    // The changes of the codes of the line the tile leaves and the one it
    // enters.
    std::int16_t leave, enter;
  };
  static constexpr bool kPlanAhead = false;
  static constexpr bool kWalkingDistance = false;

  static Node Start(Context& context, const Board& internal, const Board& /*mirrored*/,
                    const TableSet& /*tables*/) {
    context.board = internal;
    context.line = LineCodesOf(internal);
    return {LinearConflictBoundOf(internal)};
  }

  // The lines a move from kTo onto the blank on kBlank changes: the tile
  // leaves one line and enters the next at the same place (rows for a
  // vertical move, columns for a horizontal one), and moves along a third.
  template <int kBlank, int kTo>
  struct MoveLines {
    static constexpr bool kVertical = RowLine(kBlank) != RowLine(kTo);
    static constexpr int kLeave = kVertical ? RowLine(kTo) : ColumnLine(kTo);
    static constexpr int kEnter = kVertical ? RowLine(kBlank) : ColumnLine(kBlank);
    static constexpr int kAlong = kVertical ? ColumnLine(kTo) : RowLine(kTo);
    // The tile's place in the lines it leaves and enters, and its places
    // before and after the move in the line it moves along.
    static constexpr int kAcross = kVertical ? ColumnLine(kTo) - 4 : RowLine(kTo);
    static constexpr int kFrom = kVertical ? RowLine(kTo) : ColumnLine(kTo) - 4;
    static constexpr int kOnto = kVertical ? RowLine(kBlank) : ColumnLine(kBlank) - 4;
  };

  template <int kBlank, int kTo, int kDir>
  TESSARION_ALWAYS_INLINE static bool PlanChild(const Context& context, const Node& node,
                                                int remaining, Plan& plan) {
    using M = MoveLines<kBlank, kTo>;
    const int x = context.board[kTo];
    plan.tile = x;
    const int leave = (4 - kLineValue[M::kLeave][x]) * kDigitWeight[M::kAcross];
    const int enter = (kLineValue[M::kEnter][x] - 4) * kDigitWeight[M::kAcross];
    plan.leave = static_cast<std::int16_t>(leave);
    plan.enter = static_cast<std::int16_t>(enter);
    const int left = context.line[M::kLeave], entered = context.line[M::kEnter];
    plan.h = node.h + ManhattanBound::kDelta[kBlank][kDir][x] + kLineConflicts[left + leave] -
             kLineConflicts[left] + kLineConflicts[entered + enter] - kLineConflicts[entered];
    // Enter when moves made + bound stay within the iteration's bound.
    return plan.h < remaining;
  }
  TESSARION_ALWAYS_INLINE static bool Child(const Context&, const Node&, const Plan& plan, int,
                                            Node& child) {
    child.h = plan.h;
    return true;
  }

  // The move on the board and the line codes, and back.
  template <int kBlank, int kTo>
  TESSARION_ALWAYS_INLINE static void Move(Context& context, const Plan& plan) {
    using M = MoveLines<kBlank, kTo>;
    SlideOntoBlank(context.board, kBlank, kTo, plan.tile);
    context.line[M::kLeave] = static_cast<std::int16_t>(context.line[M::kLeave] + plan.leave);
    context.line[M::kEnter] = static_cast<std::int16_t>(context.line[M::kEnter] + plan.enter);
    context.line[M::kAlong] =
        static_cast<std::int16_t>(context.line[M::kAlong] + AlongChange<kBlank, kTo>(plan.tile));
  }
  template <int kBlank, int kTo>
  TESSARION_ALWAYS_INLINE static void Unmove(Context& context, const Plan& plan) {
    using M = MoveLines<kBlank, kTo>;
    SlideOffBlank(context.board, kBlank, kTo, plan.tile);
    context.line[M::kLeave] = static_cast<std::int16_t>(context.line[M::kLeave] - plan.leave);
    context.line[M::kEnter] = static_cast<std::int16_t>(context.line[M::kEnter] - plan.enter);
    context.line[M::kAlong] =
        static_cast<std::int16_t>(context.line[M::kAlong] - AlongChange<kBlank, kTo>(plan.tile));
  }

  static int Value(const Context&, const Node& node) { return node.h; }
  // Checks builds: the carried bound and codes against their computation
  // from scratch.
  static void CheckCarried(const Context& context, const Node& node);

 private:
  // The change of the code of the line the tile moves along: its value
  // passes from one cell to the next, the blank's 4 the other way.
  template <int kBlank, int kTo>
  TESSARION_ALWAYS_INLINE static int AlongChange(int tile) {
    using M = MoveLines<kBlank, kTo>;
    return (kLineValue[M::kAlong][tile] - 4) * (kDigitWeight[M::kOnto] - kDigitWeight[M::kFrom]);
  }
};

}  // namespace tessarion
