// The public function of tessarion/log_text.h: the log's words, as the
// window's design writes them ("FEHLER" and the trailing blanks of "done "
// included).
#include "tessarion/log_text.h"

namespace tessarion {

namespace {

// The line of 170 dashes that frames a run and each solution.
std::string DashLine() { return std::string(170, '-'); }

// "1 move:", "20 moves:".
std::string MovesLine(std::size_t count) {
  // Zero takes the plural too: "0 moves:".
  return count == 1 ? "1 move:" : std::to_string(count) + " moves:";
}

// "| 15 | 14 | ": every tile followed by " | ".
std::string TilesLine(std::span<const int> tiles) {
  std::string text = "| ";
  // The inner += yields text itself, so number and separator go into the same string; with no
  // tiles only "| " is left.
  for (const int tile : tiles) (text += std::to_string(tile)) += " | ";
  return text;
}

}  // namespace

// Turns one note into finished log lines: the kind picks the wording and the note's other fields
// fill it in. A solution gives three lines, the start of a solve two, the other kinds one.
std::vector<std::string> LogLines(const LogNote& note) {
  // Looked up before the switch whatever the kind, so note.table must be a value Table() accepts
  // even when the text names no file.
  const std::string file(Table(note.table).file);
  const std::string detail(note.detail);
  // Shared wording for a file that is rejected, so these messages all end in "; not used".
  const auto notUsed = [&](const std::string& problem) {
    return std::vector<std::string>{"file " + file + " " + problem + "; not used"};
  };
  switch (note.kind) {
    case LogKind::kFileCannotBeOpened: return notUsed("cannot be opened (" + detail + ")");
    case LogKind::kFileNotRegular: return notUsed("is not a regular file");
    case LogKind::kFileWrongSize:
      // note.number is the size found; the expected size comes from the table's own entry.
      return notUsed("has the wrong size (" + std::to_string(note.number) + " bytes instead of " +
                     std::to_string(Table(note.table).bytes) + ")");
    case LogKind::kFileUnreadable: return notUsed("could not be read (" + detail + ")");
    case LogKind::kFileDamaged: return notUsed("is damaged (" + detail + ")");
    case LogKind::kReadingFile: return {"reading from file " + file};
    case LogKind::kFileRead: return {" done"};
    case LogKind::kFileChangedWhileRead:
      return {"file " + file + " changed while it was read; it is read again"};
    case LogKind::kGeneratingTable: return {"generating table " + file};
    case LogKind::kBuildLevel:
      return {"depth: " + std::to_string(note.number) + "   count:  " + std::to_string(note.count)};
    case LogKind::kTableDoesNotCheck: return {"table " + file + " does not check (" + detail + ")"};
    case LogKind::kBuildFailed: return {"FEHLER"};
    case LogKind::kLargeBuildFailed: return {"Error while generating table. Aborted"};
    case LogKind::kSavingFile: return {"saving file " + file};
    case LogKind::kFileSaved: return {"done "};
    case LogKind::kFileNotSaved:
      return {"could not save file " + file + " (" + detail +
              "); the table is kept in memory only"};
    case LogKind::kSolution:
      // Count and list come from the same moves and so agree: 15 then 14 gives the dashes, "2
      // moves:" and "| 15 | 14 | ".
      return {DashLine(), MovesLine(note.moves.size()), TilesLine(note.moves)};
    case LogKind::kTableChangedInSearch:
      return {"file " + file + " changed while the search read it; the search is stopped"};
    case LogKind::kSolveStarted: return {"", DashLine()};
    case LogKind::kSolveEnded: return {DashLine()};
    case LogKind::kSolveAborted: return {"aborted"};
    case LogKind::kBenchmarkTime: return {std::to_string(note.number)};
  }
  // Reached only for a kind that matches no case; the caller then gets no lines.
  return {};
}

}  // namespace tessarion
