// The pattern-database build as its design describes it, kept as the
// reference for the fast build: level by level, every placement reached so
// far is expanded again from all the blank regions found for it, the regions
// held as masks of their cells that touch a group tile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarion::testing {

// Fills `table` (GroupTableSize entries) for tiles first..last and returns
// the level lines ("depth: d   count:  c").
std::vector<std::string> ReferencePatternDatabase(std::vector<std::int8_t>& table, int first,
                                                  int last);

}  // namespace tessarion::testing
