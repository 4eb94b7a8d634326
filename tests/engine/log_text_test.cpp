// The log's text of every kind of note, as the window's log shows it: the
// tool, the page and the Python module print these same lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tessarion/log_text.h"

namespace tessarion {
namespace {

const std::string kDashes(170, '-');

// One note with the lines it must give, in order. A note can give several lines, and an empty
// string is a line of its own.
struct Case {
  LogNote note;
  std::vector<std::string> lines;
};

// Lines are compared whole, so leading and trailing blanks count, as in " done" and "done ".
TEST(LogText, EveryKindGivesTheWindowsLines) {
  // The moves are in named vectors that outlive the cases, so the notes stay valid whether they
  // copy the moves or only refer to them.
  const std::vector<int> moves = {15, 14, 10};
  const std::vector<int> oneMove = {15};
  // Notes with a kind, a table and a reason are written by position; those that set a number, a
  // count or moves name their fields to skip the ones between. The size expected for tiles 8 to 15
  // is 16*15*...*9 = 518918400, the number of their placements. One move is singular, while none
  // and several are plural.
  const std::vector<Case> cases = {
      {{LogKind::kFileCannotBeOpened, TableId::k1to5, "Permission denied"},
       {"file p15 cannot be opened (Permission denied); not used"}},
      {{LogKind::kFileNotRegular, TableId::k6to10}, {"file p610 is not a regular file; not used"}},
      {{.kind = LogKind::kFileWrongSize, .table = TableId::k8to15, .number = 100},
       {"file p815 has the wrong size (100 bytes instead of 518918400); not used"}},
      {{LogKind::kFileUnreadable, TableId::k11to15, "it ended early"},
       {"file p1115 could not be read (it ended early); not used"}},
      {{LogKind::kFileDamaged, TableId::k1to6, "entry 7 is 99"},
       {"file p16 is damaged (entry 7 is 99); not used"}},
      {{LogKind::kReadingFile, TableId::k7to9}, {"reading from file p79"}},
      {{LogKind::kFileRead}, {" done"}},
      {{LogKind::kFileChangedWhileRead, TableId::k10to15},
       {"file p1015 changed while it was read; it is read again"}},
      {{LogKind::kGeneratingTable, TableId::k1to7}, {"generating table p17"}},
      {{.kind = LogKind::kBuildLevel, .number = 12, .count = 62546}, {"depth: 12   count:  62546"}},
      {{LogKind::kTableDoesNotCheck, TableId::k1to5, "entry 0 is 3"},
       {"table p15 does not check (entry 0 is 3)"}},
      {{LogKind::kBuildFailed}, {"FEHLER"}},
      {{LogKind::kLargeBuildFailed}, {"Error while generating table. Aborted"}},
      {{LogKind::kSavingFile, TableId::k8to15}, {"saving file p815"}},
      {{LogKind::kFileSaved}, {"done "}},
      {{LogKind::kFileNotSaved, TableId::k1to7, "No space left on device"},
       {"could not save file p17 (No space left on device); the table is kept in memory only"}},
      {{.kind = LogKind::kSolution, .moves = moves}, {kDashes, "3 moves:", "| 15 | 14 | 10 | "}},
      {{.kind = LogKind::kSolution, .moves = oneMove}, {kDashes, "1 move:", "| 15 | "}},
      {{LogKind::kSolution}, {kDashes, "0 moves:", "| "}},
      {{LogKind::kTableChangedInSearch, TableId::k7to9},
       {"file p79 changed while the search read it; the search is stopped"}},
      {{LogKind::kSolveStarted}, {"", kDashes}},
      {{LogKind::kSolveEnded}, {kDashes}},
      {{LogKind::kSolveAborted}, {"aborted"}},
      {{.kind = LogKind::kBenchmarkTime, .number = 4711}, {"4711"}},
  };
  // Collects the kinds that have a case. The loop at the end asks for every number from 0 to the
  // last kind, so the enumerators have to be numbered without gaps.
  std::set<LogKind> covered;
  for (const Case& c : cases) {
    EXPECT_EQ(LogLines(c.note), c.lines) << "kind " << int(c.note.kind);
    covered.insert(c.note.kind);
  }
  // A new kind gets its lines in the table above (kBenchmarkTime is the
  // last kind).
  for (int kind = 0; kind <= int(LogKind::kBenchmarkTime); ++kind)
    EXPECT_TRUE(covered.contains(LogKind(kind))) << "kind " << kind << " has no case";
}

}  // namespace
}  // namespace tessarion
