#include "run_cli.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace tessarion::testing {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder that stands for a user's home and data folders: it is never
// written to (the tests that build into the data folder name their own).
const fs::path& NobodysHome() {
  static const ScratchFolder home("home");
  return home.path();
}

void SetUpChild(const CliRun& run, int inFd, int outFd, int errFd, const fs::path& home,
                const std::string& program) {
  dup2(inFd, 0);
  dup2(outFd, 1);
  dup2(errFd, 2);
  if (run.in == CliRun::In::kClosed) close(0);
  if (run.out == CliRun::Out::kClosed) close(1);
  if (!run.workingFolder.empty() && chdir(run.workingFolder.c_str()) != 0) _exit(127);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  unsetenv("TESSARION_TABLES");
  for (const auto& [name, value] : run.environment) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  // As from a terminal, even when the tests run as a background job (which
  // starts with interrupts ignored).
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  signal(SIGPIPE, run.out == CliRun::Out::kBrokenPipe ? SIG_IGN : SIG_DFL);
  if (run.addressSpaceLimit > 0) {
    const rlimit limit{run.addressSpaceLimit, run.addressSpaceLimit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  if (run.fileSizeLimit > 0) {
    // As from a shell: a write past the limit raises SIGXFSZ unless the tool
    // sees to it.
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{run.fileSizeLimit, run.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  if (run.noNewThreads) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        _exit(kCannotLimit);
      if (access(program.c_str(), X_OK) != 0) _exit(kNobodyCannotRun);
    }
    // After the change of user: the limit then holds the process to the
    // processes that user has, at least this one.
    const rlimit limit{1, 1};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(kCannotLimit);
  }
}

// Whether the process has a handler of its own for the signal (its bit in
// the SigCgt mask of /proc/PID/status): a slow start-up (a loaded machine,
// the sanitizers) may not have installed it yet.
bool Handles(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

}  // namespace

const std::string& CliProgram() {
  static const std::string program = [] {
    const char* given = std::getenv("TESSARION_CLI");
    return std::string(given && *given ? given : TESSARION_CLI);
  }();
  return program;
}

bool CliSanitized() {
  // The instrumented code calls into the sanitizer's runtime by this name.
  static const bool sanitized = [] {
    std::ifstream file(CliProgram(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return bytes.find("__asan_init") != std::string::npos;
  }();
  return sanitized;
}

CliResult RunCli(const std::vector<std::string>& args, const CliRun& run) {
  const ScratchFolder files("run");
  const fs::path inPath = files.path() / "in", outPath = files.path() / "out",
                 errPath = files.path() / "err";
  std::ofstream(inPath, std::ios::binary) << run.input;
  int inFd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  int pipeIn[2] = {-1, -1};
  if (run.in == CliRun::In::kDirectory) {
    close(inFd);
    inFd = open(files.path().c_str(), O_RDONLY | O_CLOEXEC);
  } else if (run.in == CliRun::In::kOpenPipe) {
    close(inFd);
    if (pipe2(pipeIn, O_CLOEXEC) != 0) return {};
    inFd = pipeIn[0];
  }
  int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int pipeOut[2] = {-1, -1};
  if (run.out == CliRun::Out::kFull) {
    close(outFd);
    outFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (run.out == CliRun::Out::kBrokenPipe || run.out == CliRun::Out::kStuckPipe) {
    close(outFd);
    if (pipe2(pipeOut, O_CLOEXEC) != 0) return {};
    if (run.out == CliRun::Out::kBrokenPipe) close(pipeOut[0]);
    outFd = pipeOut[1];
  }
  int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A terminal for standard error: what the tool writes there is read as
  // it comes, so that the tool never waits for a reader.
  int terminal = -1;
  std::mutex terminalMutex;
  std::string terminalText;
  std::thread terminalReader;
  if (run.errTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {};
    close(errFd);
    errFd = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (errFd < 0 || tcgetattr(errFd, &raw) != 0) return {};
    cfmakeraw(&raw);
    if (run.in == CliRun::In::kTerminal) {
      // Typed lines come whole, and Ctrl-D at the start of one ends them.
      raw.c_lflag |= ICANON;
      raw.c_cc[VEOF] = 4;
    }
    tcsetattr(errFd, TCSANOW, &raw);
    if (run.in == CliRun::In::kTerminal) {
      close(inFd);
      inFd = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
  }
  const auto errText = [&] {
    if (terminal < 0) return ReadFile(errPath);
    std::lock_guard lock(terminalMutex);
    return terminalText;
  };

  std::vector<std::string> argv = {run.program.empty() ? CliProgram() : run.program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const fs::path& home = NobodysHome();
  const pid_t pid = fork();
  if (pid == 0) {
    SetUpChild(run, inFd, outFd, errFd, home, argv[0]);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  close(inFd);
  close(outFd);
  close(errFd);
  if (terminal >= 0) {
    // Ends when the last descriptor of the terminal's other side is closed.
    terminalReader = std::thread([&] {
      char piece[4096];
      for (ssize_t got; (got = read(terminal, piece, sizeof piece)) > 0;) {
        std::lock_guard lock(terminalMutex);
        terminalText.append(piece, static_cast<std::size_t>(got));
      }
    });
  }
  if (run.in == CliRun::In::kTerminal) {
    const std::string typed = run.input + "\x04";
    if (write(terminal, typed.data(), typed.size()) < 0) ADD_FAILURE() << "terminal";
  }
  if (run.in == CliRun::In::kOpenPipe) {
    // The input, then a pipe that stays open: the tool waits for more.
    if (write(pipeIn[1], run.input.data(), run.input.size()) < 0) ADD_FAILURE() << "pipe";
  }
  if (run.signal != 0 || run.pauseMs > 0) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ReadFile(outPath).find(run.signalAfterOut) == std::string::npos ||
            errText().find(run.signalAfterErr) == std::string::npos ||
            (run.signal != 0 && !run.evenBeforeHandler && !Handles(pid, run.signal))) &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int pause = 0; run.pauseMs > 0 && pause < run.pauses; ++pause) {
      if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kill(pid, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(run.pauseMs));
      kill(pid, SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(run.afterMs));
    if (run.signal != 0) kill(pid, run.signal);
  }
  int raw = 0;
  if (run.killAfterMs > 0) {
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(run.killAfterMs);
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > giveUp) kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    waitpid(pid, &raw, 0);
  }
  if (pipeIn[1] != -1) close(pipeIn[1]);
  if (run.out == CliRun::Out::kStuckPipe) close(pipeOut[0]);
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.out = ReadFile(outPath);
  if (terminal >= 0) {
    terminalReader.join();
    close(terminal);
  }
  result.err = errText();
  return result;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
  CliRun run;
  run.input = input;
  return RunCli(args, run);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ToolCommands() {
  const std::string err = RunCli({"no-such-command"}).err;
  std::smatch found;
  if (!std::regex_search(err, found, std::regex("\nUsage: tessarion-cli ([a-z|]+) \\.\\.\\.\n")))
    return {};
  const std::string list = found[1];
  std::vector<std::string> commands;
  for (std::size_t start = 0, bar; start <= list.size(); start = bar + 1) {
    bar = std::min(list.find('|', start), list.size());
    commands.push_back(list.substr(start, bar - start));
  }
  return commands;
}

ScratchFolder::ScratchFolder(const std::string& tag) {
  static int made = 0;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "tessarion-cli-";
  name += test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
  name += "-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++made);
  path_ = fs::path(::testing::TempDir()) / name;
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  fs::remove_all(path_, error);
}

}  // namespace tessarion::testing
