#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "interrupt.h"
#include "status_line.h"

namespace tessarion::cli {

namespace {

std::string commandName = "tessarion-cli";

// The status of an exit under way: a write that fails while ExitNow flushes
// ends with it instead of the failure's status 1.
int pendingExit = 0;

// Set once a write has failed: what is still to be written is dropped (the
// message about the failure flushes std::cout, to which std::cerr is tied).
bool outputFailed = false;

// Whether standard output is a pipe, a terminal or a socket, whose writes
// may wait for a reader for ever. Read by the interrupt handler.
bool outputMayBlock = false;
std::atomic<const char*> interruptNote = nullptr;

static_assert(std::atomic<const char*>::is_always_lock_free,
              "the handler reads lock-free atomics only");

// Interrupts a write that waits, once a second (no SA_RESTART): after an
// interrupt, a write that has taken nothing by then returns EINTR.
extern "C" void OnTick(int) { alarm(1); }

// Ends the run at an interrupt that a blocked write cannot wait for.
[[noreturn]] void EndWithNote(int status) {
  ClearStatusLine();
  if (const char* note = interruptNote.load()) {
    if (write(STDERR_FILENO, note, std::strlen(note)) > 0) {
      [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
    }
  }
  _exit(status);
}

[[noreturn]] void FailOutput(int error) {
  outputFailed = true;
  Error() << "cannot write to standard output: " << std::strerror(error) << '\n';
  _exit(pendingExit != 0 ? pendingExit : 1);
}

// Writes all of `size` bytes to standard output, or ends the process.
void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(STDOUT_FILENO, data, size);
    if (put < 0 && errno == EINTR) {
      // Blocked on a pipe nobody reads, or on a stopped terminal, since the
      // interrupt or the last tick: the interrupt cannot wait for the write.
      // (A write that took part of its bytes returns their number.)
      if (Interrupted()) EndWithNote(InterruptExitStatus());
      continue;
    }
    if (put <= 0) FailOutput(put < 0 ? errno : EIO);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// The buffer behind std::cout: flushed with WriteAll, so that no failed
// write passes unnoticed (an ostream would only set its badbit).
class CheckedOutput final : public std::streambuf {
 public:
  CheckedOutput() : toTerminal_(isatty(STDOUT_FILENO) != 0) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }

 protected:
  int_type overflow(int_type c) override {
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    Drain();
    return 0;
  }

 private:
  void Drain() {
    if (pptr() == pbase()) return;
    if (toTerminal_) ClearStatusLine();
    if (!outputFailed) WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
  }

  bool toTerminal_;
  char buffer_[1 << 16];
};

// Whether `bytes` (n of them, n >= 1) start with a well-formed UTF-8
// sequence; sets its length and code point.
bool DecodeUtf8(const unsigned char* bytes, std::size_t n, std::size_t& length, char32_t& point) {
  const unsigned char lead = bytes[0];
  char32_t min;
  if (lead < 0x80) {
    length = 1, point = lead, min = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, point = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, point = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, point = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (length > n) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return false;
    point = (point << 6) | (bytes[i] & 0x3F);
  }
  return point >= min && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
}

}  // namespace

void SetUpStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number: this one. Standard input gets a
    // descriptor that cannot be read, standard output one that cannot be
    // written; standard error swallows what it is given.
    const int flags = fd == STDOUT_FILENO ? O_RDONLY : O_WRONLY;
    if (open("/dev/null", flags) != fd) _exit(1);
  }
  // Never destroyed: std::cout is flushed at exit, after the destructors of
  // function statics have run.
  static CheckedOutput* const checked = new CheckedOutput;
  std::cout.rdbuf(checked);
  struct stat info {};
  outputMayBlock =
      fstat(STDOUT_FILENO, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
  if (outputMayBlock) {
    struct sigaction tick {};
    tick.sa_handler = OnTick;
    sigemptyset(&tick.sa_mask);
    sigaction(SIGALRM, &tick, nullptr);
  }
}

void SetCommandName(std::string_view command) {
  commandName = "tessarion-cli";
  if (!command.empty()) (commandName += ' ') += command;
}

std::ostream& Error() {
  ClearStatusLine();
  return std::cerr << commandName << ": ";
}

void FlushOutput() { std::cout.flush(); }

void SayAborted() {
  FlushOutput();
  interruptNote = nullptr;
  ClearStatusLine();
  std::cerr << "aborted\n";
}

void SetInterruptNote(const char* line) { interruptNote = line; }

void WatchBlockedOutput() {
  if (outputMayBlock) alarm(1);
}

void ExitNow(int status) {
  pendingExit = status;
  FlushOutput();
  ClearStatusLine();
  _exit(status);
}

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 1;
    char32_t point = 0;
    const bool valid = DecodeUtf8(bytes + i, text.size() - i, length, point);
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (valid && !control) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    // A control character or a byte that starts no sequence: each byte
    // escaped on its own.
    if (!valid) length = 1;
    for (std::size_t k = 0; k < length; ++k) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", bytes[i + k]);
      shown += escaped;
    }
    i += length;
  }
  return shown;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : Printable(text)) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + '"';
}

}  // namespace tessarion::cli
