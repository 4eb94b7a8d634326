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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A long argument echoed in a message: its start.
std::string Shortened(const std::string& text) {
  constexpr std::size_t kShown = 80;
  return text.size() <= kShown ? text : text.substr(0, kShown) + "...";
}

// Counts the lines that hold a position (or a fault), fed in pieces.
class ItemCounter {
 public:
  void Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == '\n') {
        state_ = kStart;
      } else if (state_ == kStart && !IsBlank(c)) {
        state_ = kCounted;
        if (c != '#') ++items_;
      }
    }
  }
  std::int64_t Items() const { return items_; }

 private:
  enum { kStart, kCounted } state_ = kStart;
  std::int64_t items_ = 0;
};

}  // namespace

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
      if (error_ != 0) return Result::kError;
      skipping_ = false;
      if (line.empty()) return Result::kEnd;
      ++lineNumber_;
      return Result::kLine;
    }
    const char* start = buffer_ + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t length = newline ? std::size_t(newline - start) : end_ - begin_;
    begin_ += length + (newline ? 1 : 0);
    if (skipping_) {
      // The rest of a line already refused.
      if (newline) skipping_ = false;
      continue;
    }
    if (line.size() + length > kMaxLineLength) {
      line.clear();
      ++lineNumber_;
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

InputItem PositionReader::Next() {
  std::string line;
  for (;;) {
    InputItem item;
    switch (lines_.Next(line)) {
      case LineReader::Result::kEnd: return item;
      case LineReader::Result::kInterrupted: item.kind = InputItem::Kind::kInterrupted; return item;
      case LineReader::Result::kError:
        item.kind = InputItem::Kind::kReadFailed;
        item.error = "cannot read " + name_ + ": " + std::strerror(lines_.Error());
        return item;
      case LineReader::Result::kTooLong:
        item.kind = InputItem::Kind::kBadLine;
        item.line = lines_.LineNumber();
        item.error = "longer than " + std::to_string(kMaxLineLength) + " characters";
        return item;
      case LineReader::Result::kLine: break;
    }
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    item.line = lines_.LineNumber();
    ParsedPosition position = ParsePosition(line);
    if (position.board) {
      item.kind = InputItem::Kind::kPosition;
      item.board = *position.board;
    } else {
      item.kind = InputItem::Kind::kBadLine;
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
    if (got < 0 && errno == EINTR && !Interrupted()) continue;
    if (got <= 0) break;
    counter.Feed(piece.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  return counter.Items();
}

void ReportBadLine(const InputItem& item, bool json) {
  Error() << "line " << item.line << ": " << Printable(item.error) << '\n';
  if (json)
    std::cout << "{\"line\":" << item.line << ",\"error\":" << JsonString(item.error) << "}\n";
}

int ForEachPosition(PositionReader& reader, bool json,
                    const std::function<bool(const InputItem&)>& each) {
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
        ReportBadLine(item, json);
        anyBad = true;
        break;
      case InputItem::Kind::kPosition:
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
  if (args.size() == 1 && std::filesystem::exists(args[0], error)) {
    const int fd = open(args[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      Error() << "cannot open '" << Printable(args[0]) << "': " << std::strerror(errno) << '\n';
      return kExitFailure;
    }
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
  if (oneWord)
    Error() << "'" << Printable(args[0]) << "' is neither a file nor a position\n";
  else
    Error() << "bad position '" << Printable(Shortened(text)) << "': " << Printable(position.error)
            << '\n';
  return kExitUsage;
}

}  // namespace tessarion::cli
