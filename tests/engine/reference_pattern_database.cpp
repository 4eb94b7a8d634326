/*
 * Builds the distance table of one tile group in breadth-first levels from the goal. Only moves of
 * group tiles cost a step; the blank's walks through the other cells are free, so each placement
 * carries a 16-bit mask of blank cells instead of one blank position. A level expands every
 * placement reached so far, and the loop ends once all of them have a depth.
 */
#include "reference_pattern_database.h"

#include "tables/indexing.h"
#include "tables/pattern_builder.h"

namespace tessarion::testing {

std::vector<std::string> ReferencePatternDatabase(std::vector<std::int8_t>& table, int first,
                                                  int last) {
  const std::int32_t size = GroupTableSize(last - first + 1);
  std::vector<std::uint16_t> current(static_cast<std::size_t>(size), 0);
  std::vector<std::uint16_t> next(static_cast<std::size_t>(size), 0);
  std::vector<std::string> lines;
  // 127 marks a placement not reached yet, so depths have to stay below it.
  table.assign(static_cast<std::size_t>(size), 127);

  const std::int32_t goal = RankGroup(IdentityBoard(), first, last);
  table[goal] = 0;
  Board board;
  UnrankGroup(board, first, last, goal);
  current[goal] = BlankRegionMask(board, 0);

  std::int64_t reached = 1, reachedBefore = 1;
  int depth = 0;
  while (reached < size) {
    const int d = depth++;
    for (std::int32_t p = 0; p < size; ++p) {
      if (table[p] > d) continue;
      UnrankGroup(board, first, last, p);
      for (int j = 0; j < 16; ++j) {
        if (!(current[p] & (1u << j))) continue;
        if (board[j] != 0) lines.push_back("FEHLER");
        for (int direction = 0; direction < 4; ++direction) {
          const int n = NeighbourTable[j][direction];
          if (n == -1 || board[n] == 0) continue;
          board[j] = board[n];
          board[n] = 0;
          const std::int32_t q = RankGroup(board, first, last);
          if (table[q] == 127) {
            table[q] = static_cast<std::int8_t>(depth);
            ++reached;
          }
          // New regions wait in next until the level ends; put into current at once, they could be
          // expanded by a later p of the same pass, one move too early.
          if (!(current[q] & (1u << n))) next[q] |= BlankRegionMask(board, n);
          board[n] = board[j];
          board[j] = 0;
        }
      }
    }
    lines.push_back("depth: " + std::to_string(depth) +
                    "   count:  " + std::to_string(reached - reachedBefore));
    reachedBefore = reached;
    for (std::int32_t p = 0; p < size; ++p) current[p] |= next[p];
  }
  return lines;
}

}  // namespace tessarion::testing
