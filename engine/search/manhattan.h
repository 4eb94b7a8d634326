// IDA* iteration with the Manhattan distance.
#pragma once

#include <array>
#include <cstdint>

#include "model/board.h"

namespace tessarion {

// ManhattanCellDistance[i][j]: rows plus columns between snake cells i and
// j. Entry [cell][tile] is a tile's distance from its goal cell.
extern std::array<std::array<std::int8_t, 16>, 16> ManhattanCellDistance;
void FillManhattanCellDistance();

// Sum of the tiles' distances from their goal cells on an internal board.
int ManhattanDistance(const Board& board);

// One depth-first iteration to SearchState.Bound from the internal board
// `board` with its blank on `blank`, `remaining` moves allowed. Reports
// through SearchState and ReportSolution.
void SearchManhattan(Board board, int blank, int last, int remaining);

// The iteration to SearchState.Bound from the internal start board, on all
// search threads when `split`.
void RunManhattanIteration(const Board& internal, bool split);

// The search as the parallel iteration sees it: a node's whole state, and
// its expansion under a policy.
struct ManhattanSearch {
  struct Item {
    Board board;
    std::int8_t blank;
    std::int8_t last;
    int remaining;
    int h;
  };
  static Item Root(const Board& board, int blank, int last, int remaining);
  template <class Policy>
  static void Run(const Item& item);
};

}  // namespace tessarion
