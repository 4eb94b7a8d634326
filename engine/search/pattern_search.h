// IDA* iterations with additive pattern databases: the walking distance with
// the 5-5-5 or 6-3-6 tables, and the 7-8 tables alone. Each looks the tables
// up for the board and for its mirrored board and prunes by the larger sum.
#pragma once

#include "model/board.h"

namespace tessarion {

// One depth-first iteration to SearchState.Bound. Arguments: the internal
// board and its mirrored board, the blank's cell, the walking-distance state
// numbers of both boards, the ranks of the board's three groups (1-5, 6-10,
// 11-15) and of the mirrored board's, the last direction and the moves left.
// The walking-distance table and the three tables must be there.
void SearchWdPdb555(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining);

// The same with the groups 1-6, 7-9 and 10-15.
void SearchWdPdb636(Board board, Board mirrored, int blank, int boardState, int mirroredState,
                    int boardRank1, int boardRank2, int boardRank3, int mirroredRank1,
                    int mirroredRank2, int mirroredRank3, int last, int remaining);

// The same with the groups 1-7 and 8-15 and no walking distance.
void SearchPdb78(Board board, Board mirrored, int blank, int boardRank1, int boardRank2,
                 int mirroredRank1, int mirroredRank2, int last, int remaining);

// The iteration of heuristic kind 2, 3 or 4 to SearchState.Bound from the
// internal start board and its mirrored board, on all search threads when
// `split`.
void RunPatternIteration(int kind, const Board& internal, const Board& mirrored, bool split);

}  // namespace tessarion
