/*
 * Turns arguments, a file or standard input into a stream of positions and runs a callback on them
 * one by one. OpenPositionInput picks the source; PositionReader::Next then pulls lines from a
 * LineReader, which cuts a fixed buffer of raw reads into lines, and makes items of single lines
 * or of four-line grids. One pending line lets a grid stop at a line that is not its own and leave
 * it for the next item. ForEachPosition drives the loop: it reports a bad line and goes on, but
 * ends on an interrupt or a failed read. ItemsAhead makes a separate counting pass for the
 * progress, before the first line is read.
 */
#include "position_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "batch_progress.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "status_line.h"
#include "tessarion/board.h"

namespace tessarion::cli {

namespace {

// '\r' counts as a blank because LineReader cuts at '\n' only: in a file with CRLF line ends, an
// empty line arrives as "\r" and must still end a grid.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A comma separates numbers but is not a blank, so a line of commas alone is taken as an item, not
// skipped as an empty line.
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

bool IsBlankOrComment(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

// A long argument echoed in a message: its start, a grid's lines apart.
std::string Shortened(std::string text) {
  constexpr std::size_t kShown = 80;
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  // The search can go on from the same place, since the text put in holds no line break. This has
  // to run before Printable, which would turn each line break into \x0a.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " / ");
  return text;
}

// What a grid's rows give: the lines a grid spans, as Next takes them.
class GridRows {
 public:
  // Takes the next line that is neither blank nor a comment (`numbers` in
  // it, or -1 for one too long): returns whether it starts a position.
  bool Take(int numbers) {
    // Inside a grid any count but 16 is a row, even a wrong one, because PositionReader::Next
    // takes such rows too. Four lines of 4 numbers move rows_ through 1, 2, 3 and back to 0, and
    // only the first returns true.
    if (rows_ > 0 && numbers >= 0 && numbers != 16) {
      rows_ = rows_ == 3 ? 0 : rows_ + 1;
      return false;
    }
    // Reached outside a grid, or when a line of 16 numbers or one too long (-1) cuts a grid short:
    // that line is an item of its own. Only a count of 4 opens a new grid.
    rows_ = numbers == 4 ? 1 : 0;
    return true;
  }
  // A blank line or a comment ends a grid.
  void Break() { rows_ = 0; }

 private:
  int rows_ = 0;  // rows of the grid so far, 0 outside one
};

// Counts the positions (and faults) of the lines, fed in pieces.
class ItemCounter {
 public:
  // The state of the current line lives in the fields, so a number or a line split between two
  // pieces is still counted once.
  void Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == '\n') {
        EndLine();
        continue;
      }
      ++length_;
      if (!started_ && !IsBlank(c)) {
        started_ = true;
        comment_ = c == '#';
      }
      const bool separator = IsSeparator(c);
      // The count stops at 17, which is enough to tell 4 and 16 from everything else, however long
      // the line is.
      if (!separator && !inNumber_ && numbers_ < 17) ++numbers_;
      inNumber_ = !separator;
    }
  }
  std::int64_t Items() {
    // Ends a last line that has no line break. EndLine resets length_, so a second call adds
    // nothing.
    if (length_ > 0) EndLine();
    return items_;
  }

 private:
  void EndLine() {
    if (!started_ || comment_)
      grid_.Break();
    else if (grid_.Take(length_ > kMaxLineLength ? -1 : numbers_))
      ++items_;
    length_ = 0;
    numbers_ = 0;
    started_ = comment_ = inNumber_ = false;
  }

  GridRows grid_;
  std::int64_t items_ = 0;
  std::size_t length_ = 0;
  int numbers_ = 0;
  bool started_ = false, comment_ = false, inNumber_ = false;
};

}  // namespace

// Counts runs of characters between separators without checking that they are digits: "1, 2,,3"
// gives 3, and so does "a b c". Whether they are valid numbers is left to ParsePosition.
int CountNumbers(std::string_view line) {
  int numbers = 0;
  bool inNumber = false;
  for (const char c : line) {
    const bool separator = IsSeparator(c);
    if (!separator && !inNumber) ++numbers;
    inNumber = !separator;
  }
  return numbers;
}

// Overwrites the whole buffer, so it may be called only when begin_ == end_. The end and an error
// set ended_ for good: later calls return false without reading again.
bool LineReader::Fill() {
  if (ended_) return false;
  if (flushBeforeReads_) FlushOutput();
  for (;;) {
    if (Interrupted()) {
      interrupted_ = true;
      return false;
    }
    const ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      ended_ = true;
      return false;
    }
    // Any signal can wake the read. Going round again checks Interrupted() first, so only an
    // interrupt stops the reader and other signals just repeat the read.
    if (errno == EINTR) continue;
    error_ = errno;
    ended_ = true;
    return false;
  }
}

LineReader::Result LineReader::Next(std::string& line) {
  line.clear();
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (interrupted_) return Result::kInterrupted;
      // An error or an interrupt comes before the partial line collected so far, which is not
      // returned as a line.
      if (error_ != 0) return Result::kError;
      skipping_ = false;
      if (line.empty()) return Result::kEnd;
      ++lineNumber_;
      return Result::kLine;
    }
    const char* start = buffer_ + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t length = newline ? std::size_t(newline - start) : end_ - begin_;
    // Moves past the line break as well, before the length is checked, so a refused line that ends
    // in this buffer is already consumed.
    begin_ += length + (newline ? 1 : 0);
    if (skipping_) {
      // The rest of a line already refused.
      if (newline) skipping_ = false;
      continue;
    }
    // A line may span several reads, so the part held counts too: 4096 characters pass, 4097 are
    // refused.
    if (line.size() + length > kMaxLineLength) {
      line.clear();
      ++lineNumber_;
      // Skipping is needed only when the line goes on beyond this buffer. The line was numbered
      // just above, so dropping its rest does not count it again.
      skipping_ = newline == nullptr;
      return Result::kTooLong;
    }
    line.append(start, length);
    if (newline) {
      ++lineNumber_;
      return Result::kLine;
    }
  }
}

PositionReader::PositionReader(int fd, std::string name, bool owned)
    : lines_(fd), name_(std::move(name)), owned_(owned) {}

PositionReader::~PositionReader() {
  if (owned_) close(lines_.Descriptor());
}

PositionReader::Line PositionReader::NextLine() {
  if (pending_) {
    Line line = std::move(*pending_);
    // Moving the line out leaves the optional engaged; without the reset the same line would be
    // handed out for ever. A pending line keeps its own number.
    pending_.reset();
    return line;
  }
  Line line;
  line.result = lines_.Next(line.text);
  line.number = lines_.LineNumber();
  // A byte-order mark, as some editors write at the start of a file.
  if (line.number == 1 && line.text.starts_with("\xEF\xBB\xBF")) line.text.erase(0, 3);
  return line;
}

std::int64_t PositionReader::SkipToNextBreak() {
  std::int64_t last = 0;
  for (;;) {
    Line next = NextLine();
    if (next.result != LineReader::Result::kLine && next.result != LineReader::Result::kTooLong) {
      pending_ = std::move(next);
      return last;
    }
    // A line too long is no break and is skipped with the others. The line that stops the skipping
    // goes to pending_, which is free here because NextLine has just emptied it.
    if (next.result == LineReader::Result::kLine &&
        (IsBlankOrComment(next.text) || CountNumbers(next.text) == 16)) {
      pending_ = std::move(next);
      return last;
    }
    last = next.number;
  }
}

InputItem PositionReader::Next() {
  for (;;) {
    InputItem item;
    Line first = NextLine();
    switch (first.result) {
      case LineReader::Result::kEnd: return item;
      case LineReader::Result::kInterrupted: item.kind = InputItem::Kind::kInterrupted; return item;
      case LineReader::Result::kError:
        item.kind = InputItem::Kind::kReadFailed;
        item.error = "cannot read " + name_ + ": " + std::strerror(lines_.Error());
        return item;
      case LineReader::Result::kTooLong:
        item.kind = InputItem::Kind::kBadLine;
        item.line = first.number;
        item.error = "longer than " + std::to_string(kMaxLineLength) + " characters";
        return item;
      case LineReader::Result::kLine: break;
    }
    if (IsBlankOrComment(first.text)) continue;
    item.line = first.number;
    // Set in advance, so that the returns below need only fill in the error; a valid position
    // changes the kind.
    item.kind = InputItem::Kind::kBadLine;
    std::string text = std::move(first.text);
    // A line of four numbers starts a grid: the rows are taken as they come,
    // so that a grid typed at a terminal is solved once its fourth row is in.
    // After a grid that is not a position, its lines and those up to the
    // next blank line, comment or line of 16 numbers are skipped: grids
    // written one after the other cannot be told apart once one of them is
    // wrong, and no position is made of the rows of two.
    const auto skipped = [&](std::string error) {
      if (const std::int64_t last = SkipToNextBreak(); last > 0)
        error += "; lines " + std::to_string(item.line + 4) + " to " + std::to_string(last) +
                 " skipped, up to the next blank line";
      return error;
    };
    if (CountNumbers(text) == 4) {
      int rows = 1;
      std::string rowFault;
      while (rows < 4) {
        Line next = NextLine();
        if (next.result == LineReader::Result::kInterrupted ||
            next.result == LineReader::Result::kError) {
          // The unfinished grid is dropped. The nested call takes the pending result at once and
          // reports it, so it goes no deeper.
          pending_ = std::move(next);
          return Next();
        }
        const int numbers = next.result == LineReader::Result::kLine ? CountNumbers(next.text) : 0;
        if (next.result != LineReader::Result::kLine || IsBlankOrComment(next.text) ||
            numbers == 16) {
          pending_ = std::move(next);
          break;
        }
        ++rows;
        // A wrong row still counts towards the four, so the whole grid is consumed before it is
        // refused; only the first wrong row is named.
        if (numbers != 4 && rowFault.empty())
          rowFault = "row " + std::to_string(rows) + " of the grid has " + std::to_string(numbers) +
                     (numbers == 1 ? " number" : " numbers") + ", not 4";
        (text += '\n') += next.text;
      }
      if (rows == 1 && item.line == gridEnd_ + 1) {
        item.error = "a fifth line after the grid of line " + std::to_string(gridEnd_ - 3) +
                     ": a grid has four lines of four numbers";
        return item;
      }
      if (rows > 1 && rows < 4) {
        item.error =
            "the grid ends after " + std::to_string(rows) + " lines: " + std::string(kGridRule);
        return item;
      }
      if (rows == 4) {
        gridEnd_ = item.line + 3;
        if (!rowFault.empty()) {
          item.error = skipped(std::move(rowFault));
          return item;
        }
        ParsedPosition position = ParsePosition(text);
        if (!position.board) {
          item.error = skipped(std::move(position.error));
          return item;
        }
        item.kind = InputItem::Kind::kPosition;
        item.board = *position.board;
        return item;
      }
    }
    // Also reached by a lone line of four numbers that does not directly follow a grid; its error
    // then comes from the parser.
    ParsedPosition position = ParsePosition(text);
    if (position.board) {
      item.kind = InputItem::Kind::kPosition;
      item.board = *position.board;
    } else {
      item.error = std::move(position.error);
    }
    return item;
  }
}

std::optional<std::int64_t> PositionReader::ItemsAhead() const {
  const int fd = lines_.Descriptor();
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  // Read with pread, which leaves the offset where the reader is.
  ItemCounter counter;
  std::vector<char> piece(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = pread(fd, piece.data(), piece.size(), offset);
    // An interrupt or a read error ends the count early, and what was counted so far is returned.
    if (got < 0 && errno == EINTR && !Interrupted()) continue;
    if (got <= 0) break;
    counter.Feed(piece.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return counter.Items();
}

void ReportBadLine(const InputItem& item, OutputFormat format) {
  // std::cerr is tied to std::cout, so results already buffered go out ahead of this message.
  Error() << "line " << item.line << ": " << Printable(item.error) << '\n';
  if (format == OutputFormat::kJson)
    std::cout << "{\"line\":" << item.line << ",\"error\":" << JsonString(item.error) << "}\n";
  else if (format == OutputFormat::kLine)
    std::cout << item.line << ": error: " << Printable(item.error) << '\n';
}

int ForEachPosition(PositionReader& reader, OutputFormat format,
                    const std::function<bool(const InputItem&)>& each) {
  // Counting reads the whole rest of the file, so it is done only when a status line will show the
  // total.
  BatchProgress progress(StatusLineWanted() ? reader.ItemsAhead() : std::nullopt);
  bool anyBad = false;
  using Clock = std::chrono::steady_clock;
  auto nextFlush = Clock::now();
  for (;;) {
    const InputItem item = reader.Next();
    switch (item.kind) {
      case InputItem::Kind::kEnd: return anyBad ? kExitUsage : kExitOk;
      case InputItem::Kind::kInterrupted: return kInterruptedBatch;
      case InputItem::Kind::kReadFailed: Error() << item.error << '\n'; return kExitFailure;
      case InputItem::Kind::kBadLine:
        ReportBadLine(item, format);
        anyBad = true;
        break;
      case InputItem::Kind::kPosition:
        // The interrupt is checked again after a completed call, so that no further position is
        // started.
        if (!each(item) || Interrupted()) return kInterruptedBatch;
        break;
    }
    // Results reach a pipe within a twentieth of a second, without a write
    // for every short one.
    if (const auto now = Clock::now(); now >= nextFlush) {
      FlushOutput();
      nextFlush = now + std::chrono::milliseconds(50);
    }
    progress.Advance();
  }
}

int OpenPositionInput(const std::vector<std::string>& args, PositionInput& input) {
  if (args.empty() || (args.size() == 1 && args[0] == "-")) {
    input.reader = std::make_unique<PositionReader>(STDIN_FILENO, "standard input", false);
    return kExitOk;
  }
  std::error_code error;
  // An existing file wins over a position of the same text. With the error_code overload a failed
  // lookup counts as "not there" instead of throwing, and the argument is then tried as a
  // position.
  if (args.size() == 1 && std::filesystem::exists(args[0], error)) {
    const int fd = open(args[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      Error() << "cannot open '" << Printable(args[0]) << "': " << std::strerror(errno) << '\n';
      return kExitFailure;
    }
    // Made printable here because the message of a failed read is written out as it stands.
    std::string name = "'";
    (name += Printable(args[0])) += '\'';
    input.reader = std::make_unique<PositionReader>(fd, std::move(name), true);
    return kExitOk;
  }
  std::string text;
  for (const std::string& a : args) (text += text.empty() ? "" : " ") += a;
  const ParsedPosition position = ParsePosition(text);
  if (position.board) {
    input.single = position.board;
    return kExitOk;
  }
  // One word that is not a number is more likely a file name than a
  // position.
  const bool oneWord = args.size() == 1 && args[0].find_first_of(" \t,") == std::string::npos &&
                       args[0].find_first_not_of("0123456789") != std::string::npos;
  // "puzzle.txt" gets this message, while "12345" or "1,2,x" is reported as a bad position.
  if (oneWord)
    Error() << "'" << Printable(args[0]) << "' is neither a file nor a position\n";
  else
    Error() << "bad position '" << Printable(Shortened(text)) << "': " << Printable(position.error)
            << '\n';
  return kExitUsage;
}

}  // namespace tessarion::cli
