// The window's list of heuristics: for every heuristic of the catalogue, in
// its order, the label of its item, the tables whose presence its read-out
// field tests and the question the window asks before it builds its
// tables. The design's texts for its five; a row for every later one, which
// the check below asks for.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "tessarion/catalogue.h"

namespace tessarion::app {

struct HeuristicItem {
  HeuristicKind kind;
  std::string_view label;
  // The read-out field shows -1 unless these tables are loaded, and
  // otherwise the bound over the tables as their memory holds them (a table
  // of the heuristic that is not tested and not loaded reads 0).
  int testedCount = 0;
  std::array<TableId, 3> tested = {};
  // Asked before the tables are built; empty for a heuristic without tables,
  // and for a later one with tables, which is asked the same in words of
  // its tables' size.
  std::string_view buildQuestion = {};

  constexpr std::span<const TableId> TestedTables() const {
    return {tested.data(), static_cast<std::size_t>(testedCount)};
  }
};

inline constexpr std::array<HeuristicItem, kHeuristicKindCount> kHeuristicItems = {{
    {.kind = HeuristicKind::kManhattan, .label = "Manhattan Distance"},
    {.kind = HeuristicKind::kWalkingDistance, .label = "Walking Distance (WD)"},
    {.kind = HeuristicKind::kWdPdb555,
     .label = "WD+555 Pattern Database",
     .testedCount = 2,
     .tested = {TableId::k1to5, TableId::k6to10},
     .buildQuestion = "The first time you use this heuristcs some tables of about 1.5 MB will be "
                      "created and saved to your hard disk. This will take about 1 "
                      "minute.\nContinue?"},
    {.kind = HeuristicKind::kWdPdb636,
     .label = "WD+636 Pattern Database",
     .testedCount = 2,
     .tested = {TableId::k1to6, TableId::k10to15},
     .buildQuestion = "The first time you use this heuristcs some tables of about 12 MB will be "
                      "created and saved to your hard disk. This will take a few "
                      "minutes.\nContinue?"},
    {.kind = HeuristicKind::kPdb78,
     .label = "78 Pattern Database",
     .testedCount = 2,
     .tested = {TableId::k1to7, TableId::k8to15},
     .buildQuestion = "The first time you use this heuristcs some tables of about 570 MB will be "
                      "created and saved to your hard disk. This will take several "
                      "hours!\nWith this heuristics, random puzzles will be solved within less "
                      "than 0.005s on average.\nContinue?"},
    {.kind = HeuristicKind::kLinearConflict, .label = "MD + Linear Conflicts"},
}};

// The item of a kind.
constexpr const HeuristicItem& Item(HeuristicKind kind) {
  return kHeuristicItems[static_cast<std::size_t>(kind)];
}

// Every heuristic has its item, in the catalogue's order, and tests only
// tables of its own.
static_assert(
    [] {
      for (std::size_t i = 0; i < kHeuristicItems.size(); ++i) {
        const HeuristicItem& item = kHeuristicItems[i];
        if (item.kind != kHeuristics[i].kind || item.label.empty()) return false;
        for (const TableId id : item.TestedTables()) {
          bool own = false;
          for (const TableId t : kHeuristics[i].Tables()) own |= t == id;
          if (!own) return false;
        }
      }
      return true;
    }(),
    "a heuristic of the catalogue has no item in the window's list, or a wrong one");

// The 7-8 pair (the tables of "78 Pattern Database"): their memory may be
// refused at the start-up, and then both are absent; a failed build leaves
// them absent for the rest of the run.
constexpr bool IsLargeTable(TableId id) {
  for (const TableId t : Heuristic(HeuristicKind::kPdb78).Tables())
    if (t == id) return true;
  return false;
}

}  // namespace tessarion::app
