// Runs tessarion-cli as a child process for end-to-end tests.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessarion::testing {

struct CliResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// How the tool is started. By default: `input` on standard input, output to
// files, TESSARION_TABLES unset and the per-user folders (HOME,
// XDG_DATA_HOME) in a scratch folder that no test writes to, so that the
// user's own tables play no part.
struct CliRun {
  // The program to run in place of the tool ("/bin/sh"), with the arguments.
  std::string program;
  std::string input;
  std::filesystem::path workingFolder;  // the test's own when empty
  // Variables to set; an empty value unsets the variable.
  std::vector<std::pair<std::string, std::string>> environment;

  enum class In { kText, kClosed, kDirectory, kOpenPipe, kTerminal };
  // kOpenPipe: `input`, then a pipe left open; kTerminal: the terminal of
  // standard error (which must be one), where `input` is typed line by line
  // and ended with Ctrl-D
  In in = In::kText;
  enum class Out { kFile, kClosed, kFull, kBrokenPipe, kStuckPipe };
  // kBrokenPipe: a pipe nobody reads, SIGPIPE ignored; kStuckPipe: a pipe
  // that stays open and is never read (what goes there is lost)
  Out out = Out::kFile;
  // Standard error is a terminal (raw, so that the text comes as written).
  bool errTerminal = false;

  // A signal to send once the tool handles it (unless `evenBeforeHandler`)
  // and standard output and standard error hold the texts, `afterMs` later.
  int signal = 0;
  std::string signalAfterOut;
  std::string signalAfterErr;
  int afterMs = 0;
  bool evenBeforeHandler = false;
  // Once the texts are there, the tool is stopped (SIGSTOP) for this long
  // and then continued, before the signal if any: its clocks run on. With
  // more `pauses`, it runs for 20 ms between them.
  int pauseMs = 0;
  int pauses = 1;

  std::size_t addressSpaceLimit = 0;  // bytes; 0: none
  std::size_t fileSizeLimit = 0;      // bytes; 0: none; SIGXFSZ as by default
  // No thread or process can be started (RLIMIT_NPROC of 1; when the tests
  // run as root, who is not held to it, the tool runs as user nobody). The
  // result's status is kCannotLimit when the system refuses that.
  bool noNewThreads = false;
  // Ends the tool with SIGKILL when it has not ended by then; 0: never.
  int killAfterMs = 0;
};

inline constexpr int kCannotLimit = 126;
// With `noNewThreads` as root: user nobody may not run the tool (a folder
// above the build is closed to others, as /root is).
inline constexpr int kNobodyCannotRun = 125;

// The tool the tests run: the one named by the environment variable
// TESSARION_CLI when it is set (scripts/sanitize.sh names the sanitized
// build's there), otherwise the one of this build.
const std::string& CliProgram();
// Whether that tool is built with AddressSanitizer, which needs far more
// address space than a tight limit leaves and starts threads of its own.
bool CliSanitized();

CliResult RunCli(const std::vector<std::string>& args, const CliRun& run);
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "");

// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// The commands that the tool's one line of usage names, which it makes from
// its table of commands ("solve|check|...|help ..."), in that order; none
// when the line is not there.
std::vector<std::string> ToolCommands();

// A fresh, empty folder for the running test, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace tessarion::testing
