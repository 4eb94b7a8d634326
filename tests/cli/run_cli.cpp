#include "run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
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

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 int interruptAfterMs, const std::string& workingFolder,
                 std::size_t addressSpaceLimit) {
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
    if (addressSpaceLimit > 0) {
      const rlimit limit{addressSpaceLimit, addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  if (interruptAfterMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
    kill(pid, SIGINT);
  }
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tessarion::testing
