// The names of the catalogue's heuristics for the benchmarks' usage lines.
#pragma once

#include <string>
#include <string_view>

#include "tessarion/catalogue.h"

namespace tessarion::bench {

// "manhattan|wd|wd555|wd636|pdb78|mdlc"; with `tablesOnly` those that read
// tables ("wd555|wd636|pdb78").
inline std::string HeuristicNames(bool tablesOnly = false, std::string_view separator = "|") {
  std::string names;
  for (const HeuristicInfo& h : kHeuristics) {
    if (tablesOnly && h.tableCount == 0) continue;
    if (!names.empty()) names += separator;
    names += h.name;
  }
  return names;
}

}  // namespace tessarion::bench
