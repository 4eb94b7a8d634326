#include "run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace tessarion::testing {

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool; `whileRunning` gets its process id and the path of its
// standard output before the tool is waited for.
CliResult Run(const std::vector<std::string>& args, const std::string& input,
              const std::string& workingFolder, std::size_t addressSpaceLimit,
              const std::function<void(pid_t, const std::string&)>& whileRunning) {
  char inPath[] = "/tmp/tessarion-cli-in-XXXXXX";
  char outPath[] = "/tmp/tessarion-cli-out-XXXXXX";
  char errPath[] = "/tmp/tessarion-cli-err-XXXXXX";
  const int inFd = mkstemp(inPath), outFd = mkstemp(outPath), errFd = mkstemp(errPath);
  if (write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return {};
  lseek(inFd, 0, SEEK_SET);

  std::vector<std::string> argv = {TESSARION_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
    // As from a terminal, even when the tests run as a background job (which
    // starts with interrupts ignored).
    signal(SIGINT, SIG_DFL);
    if (addressSpaceLimit > 0) {
      const rlimit limit{addressSpaceLimit, addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  whileRunning(pid, outPath);
  int raw = 0;
  waitpid(pid, &raw, 0);
  CliResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  close(inFd);
  close(outFd);
  close(errFd);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  unlink(inPath);
  unlink(outPath);
  unlink(errPath);
  return result;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 int interruptAfterMs, const std::string& workingFolder,
                 std::size_t addressSpaceLimit) {
  return Run(args, input, workingFolder, addressSpaceLimit, [&](pid_t pid, const std::string&) {
    if (interruptAfterMs <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
    kill(pid, SIGINT);
  });
}

CliResult RunCliInterruptedAfterOutput(const std::vector<std::string>& args,
                                       const std::string& text, int afterMs) {
  return Run(args, "", "", 0, [&](pid_t pid, const std::string& outPath) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadFile(outPath).find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    kill(pid, SIGINT);
  });
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessarion::testing
