// The table builder for any x86-64 processor, and the choice of the copy
// for newer ones (pattern_builder_v3.cpp) at run time. The search itself is
// in level_search.h.
#include "tables/level_search.h"

namespace tessarion {

#if defined(TESSARION_HAVE_BUILDER_V3)
bool BuildPatternTableV3(std::int8_t* table, TileGroup group, void* work,
                         const BuildContext& context);
#endif

std::size_t PatternBuildWorkBytes(int k, const PatternBuildSettings& settings) {
  // The codes of the states, then for 7 and 8 tiles each thread's blocks of
  // table entries.
  const std::size_t codeBytes =
      std::size_t(RegionNames(16 - k).Count()) * std::size_t(BlockWords(k)) * 8;
  return codeBytes + std::size_t(BuildThreads(settings)) * EntryLayoutFor(k, settings).Bytes();
}

bool BuildPatternTable(std::int8_t* table, TileGroup group, void* work,
                       const BuildContext& context) {
#if defined(TESSARION_HAVE_BUILDER_V3)
  // The copy built for x86-64-v3 where the processor has its instructions.
  static const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                         __builtin_cpu_supports("fma");
  if (v3 && !context.settings.portableOnly) return BuildPatternTableV3(table, group, work, context);
#endif
  return BuildAnySize(table, group, work, context);
}

void FloodBlankRegion(Board& work, int cell) {
  if (work[cell] != 0) return;
  work[cell] = -1;
  for (int d = 0; d < 4; ++d) {
    const int n = NeighbourTable[cell][d];
    if (n != -1 && work[n] != -1) FloodBlankRegion(work, n);
  }
}

std::uint16_t BlankRegionMask(const Board& board, int cell) {
  Board work = board;
  FloodBlankRegion(work, cell);
  std::uint16_t mask = 0;
  for (int c = 0; c < 16; ++c) {
    if (work[c] != -1) continue;
    for (int d = 0; d < 4; ++d) {
      const int n = NeighbourTable[c][d];
      if (n != -1 && work[n] > 0) {
        work[c] = -2;
        mask |= static_cast<std::uint16_t>(1u << c);
        break;
      }
    }
  }
  return mask;
}

}  // namespace tessarion
