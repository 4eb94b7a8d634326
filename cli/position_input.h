// Where the positions of `solve` and `readout` come from: one position in
// the arguments (as one argument or as 16), the lines of the file that the
// one argument names, or the lines of standard input ("-" or no argument).
// A position in a file is one line of 16 numbers, or a grid: four lines of
// four numbers one after the other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/board.h"

namespace tessarion::cli {

// Lines longer than this are refused without being held.
inline constexpr std::size_t kMaxLineLength = 4096;

// Reads lines from a descriptor in bounded pieces.
class LineReader {
 public:
  enum class Result { kLine, kTooLong, kEnd, kError, kInterrupted };

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, without its line break (and a final line without one).
  // kTooLong as soon as a line has passed kMaxLineLength characters: `line`
  // is then empty and the next call first skips the rest of that line.
  // kError leaves errno's value in Error(); kInterrupted means that a signal
  // came while the read was waiting.
  Result Next(std::string& line);
  // The number of the line returned last, from 1.
  std::int64_t LineNumber() const { return lineNumber_; }
  int Error() const { return error_; }
  int Descriptor() const { return fd_; }
  // Whether standard output is flushed before a read that may wait (the
  // default): a user at a terminal then sees each answer at once. Off when
  // another thread reads.
  void SetFlushBeforeReads(bool on) { flushBeforeReads_ = on; }

 private:
  bool Fill();  // false at the end, on an error or an interrupt

  int fd_;
  char buffer_[1 << 16];
  std::size_t begin_ = 0, end_ = 0;
  std::int64_t lineNumber_ = 0;
  bool skipping_ = false;  // inside a line that was too long
  bool ended_ = false;
  bool interrupted_ = false;
  bool flushBeforeReads_ = true;
  int error_ = 0;
};

// How results are written: the window's log lines, one line per result, or
// one JSON object per result.
enum class OutputFormat { kLog, kLine, kJson };

// The numbers of a line, as the position parser splits them (blanks, tabs,
// commas); a grid's rows hold four.
int CountNumbers(std::string_view line);

// One position of the input (a line, or the four of a grid), a line or grid
// that holds none, or the end.
struct InputItem {
  enum class Kind { kPosition, kBadLine, kEnd, kReadFailed, kInterrupted };
  Kind kind = Kind::kEnd;
  // The line of the position, the first of a grid.
  std::int64_t line = 0;
  Board board{};
  // kBadLine: what is wrong with the line; kReadFailed: the message.
  std::string error;
};

class PositionReader {
 public:
  // `fd` is owned when `name` is not standard input's.
  PositionReader(int fd, std::string name, bool owned);
  ~PositionReader();
  PositionReader(const PositionReader&) = delete;
  PositionReader& operator=(const PositionReader&) = delete;

  // Skips blank lines and lines whose first character that is not a blank
  // is '#'. A line of four numbers starts a grid, whose rows are the lines
  // that follow up to four in all, up to a blank line, a comment, a line of
  // 16 numbers or the end (which are not part of it); a grid of fewer than
  // four rows, or with a row of other than four numbers, is a bad line, as
  // is a single line of four right after a grid (a fifth row). After a grid
  // of four rows that is bad, the lines up to the next blank line, comment
  // or line of 16 numbers are skipped, and its error says which. A
  // byte-order mark before the first line is skipped. Safe to call from a
  // thread of its own once SetOnOtherThread is set.
  InputItem Next();
  void SetOnOtherThread() { lines_.SetFlushBeforeReads(false); }
  // The lines still to come that are not blank or comments, when the input
  // is a regular file (read ahead without moving); nothing otherwise.
  std::optional<std::int64_t> ItemsAhead() const;

 private:
  struct Line {
    LineReader::Result result;
    std::string text;
    std::int64_t number;
  };
  Line NextLine();
  // Skips lines up to the next blank line, comment, line of 16 numbers or
  // the end (which are kept for the next item): the number of the last line
  // skipped, 0 when none was.
  std::int64_t SkipToNextBreak();

  LineReader lines_;
  std::optional<Line> pending_;  // read ahead past a grid that ended early
  std::int64_t gridEnd_ = -10;   // the last line of the last grid of four lines
  std::string name_;
  bool owned_;
};

struct PositionInput {
  std::optional<Board> single;             // a position given in the arguments
  std::unique_ptr<PositionReader> reader;  // otherwise the lines to read
};

// Tells the user of a line that holds no position: on standard error, and
// also on standard output as a record {"line":N,"error":"..."} in JSON or as
// "N: error: ..." in lines, so that the results follow the input lines.
void ReportBadLine(const InputItem& item, OutputFormat format);

// Goes through the positions of `reader` on this thread, with the progress
// of the batch: `each` gets every position and returns false when its work
// was cut short by an interrupt; bad lines are reported (ReportBadLine);
// standard output is flushed every 50 ms. Returns 0, 2 when a line was
// bad, 1 after a failed read (told), kInterruptedBatch on an interrupt.
inline constexpr int kInterruptedBatch = -1;
int ForEachPosition(PositionReader& reader, OutputFormat format,
                    const std::function<bool(const InputItem&)>& each);

// Chooses the input from the positional arguments. Returns 0, or the exit
// status after telling the user what is wrong (2: a bad position; 1: a file
// that cannot be opened).
int OpenPositionInput(const std::vector<std::string>& args, PositionInput& input);

}  // namespace tessarion::cli
