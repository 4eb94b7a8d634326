// What the engine tells its caller while it works. The caller subscribes by
// overriding what it wants to see; the engine only ever sends: it never asks
// its caller anything mid-search, and every call comes from the thread that
// started the work. Events are rare: per iteration, per reported solution,
// per table step, and a pump tick every million nodes, never per node.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tessarion/catalogue.h"

namespace tessarion {

// The steps of table work that report progress.
enum class TablePhase : std::uint8_t {
  kReading,     // a table file is read and checked
  kGenerating,  // a table is built by breadth-first search
  kSaving,      // a built table is written to its file
  kVerifying,   // a table file is read and checked without loading it
};

// "reading", "generating", "saving", "verifying".
std::string_view TablePhaseName(TablePhase phase);

struct TableProgress {
  TableId table;
  TablePhase phase;
  // 0 to 1, growing within a phase; for a build, the share of the expected
  // work done, which grows about evenly with the time spent.
  double fraction;
};

// What a note of the log tells. The comment of each kind names the fields
// of LogNote it fills; LogLines (tessarion/log_text.h) gives its lines.
enum class LogKind : std::uint8_t {
  // A table file.
  kFileCannotBeOpened,    // table; detail: the system's reason
  kFileNotRegular,        // table
  kFileWrongSize,         // table; number: the file's size in bytes
  kFileUnreadable,        // table; detail: the system's reason
  kFileDamaged,           // table; detail: the check's fault
  kReadingFile,           // table
  kFileRead,              // the reading just told of ended well
  kFileChangedWhileRead,  // table: it is read again, as a private copy
  // A table build.
  kGeneratingTable,    // table
  kBuildLevel,         // number: a distance; count: the placements at it
  kTableDoesNotCheck,  // table; detail: the check's fault
  kBuildFailed,        // a build in the small form failed
  kLargeBuildFailed,   // a build in the large form (the 7-8 pair) failed
  kSavingFile,         // table
  kFileSaved,          // the saving just told of ended well
  kFileNotSaved,       // table; detail: the system's reason
  // A solve.
  kSolution,              // moves: the solution's tiles, in the order of play
  kTableChangedInSearch,  // table: the search stops
  // The callers' own notes, in the same log.
  kSolveStarted,   // before a solve
  kSolveEnded,     // after a solve of a solvable position that ran to its end
  kSolveAborted,   // the user stopped the solve
  kBenchmarkTime,  // number: the milliseconds of a run of solves
};

// One note of the log, as data. The views hold during the call that hands
// the note over, no longer.
struct LogNote {
  LogKind kind;
  TableId table = TableId::k1to5;
  std::string_view detail{};
  std::int64_t number = 0;
  std::int64_t count = 0;
  std::span<const int> moves{};
};

class EventSink {
 public:
  virtual ~EventSink() = default;

  // A note of the log. By default its lines (LogLines) go to Log one by
  // one; a caller that wants the data rather than the text overrides this.
  virtual void Note(const LogNote& note);
  // One line of the log, as the window shows it.
  virtual void Log(std::string_view line) { (void)line; }
  // An iteration to `bound` begins: the first at the least bound with the
  // parity of the solutions' lengths, each next one 2 higher. (Those below
  // the root's lower bound end at once, and IterationFinished is not told.)
  virtual void IterationStarted(int bound) { (void)bound; }
  // A solution has been reported: its tiles in the user's numbering, in the
  // order of play.
  virtual void SolutionFound(const std::vector<int>& tiles) { (void)tiles; }
  // An iteration to `bound` has ended; `nodes` counts the nodes the solve
  // has generated so far (SolveResult::nodes at the end). Only iterations
  // that generated nodes are told: none for the bounds below the root's
  // lower bound, which end at once.
  virtual void IterationFinished(int bound, std::uint64_t nodes) {
    (void)bound;
    (void)nodes;
  }
  // Progress of table work, a few times a second at most.
  virtual void TableWork(const TableProgress& progress) { (void)progress; }
  // A tick: every 1,000,000 nodes of a search, after every further solution
  // in all-solutions mode, and every few milliseconds of table work. A
  // window runs its message queue here; an abort reaches the work through
  // the flag the caller handed over, not through a return value.
  virtual void Pump() {}
};

// A sink that hears nothing.
inline EventSink& NoEvents() {
  static EventSink none;
  return none;
}

}  // namespace tessarion
