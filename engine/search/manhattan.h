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

}  // namespace tessarion
