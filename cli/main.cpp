// tessarion-cli: batch solving, read-outs, table builds, random positions and
// benchmarks over the same engine as the window.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "tessarion/solve.h"

namespace {

using namespace tessarion::cli;

constexpr const char* kUsage =
    "Usage: tessarion-cli COMMAND [OPTIONS]\n"
    "\n"
    "Finds optimal solutions of the 15-puzzle.\n"
    "\n"
    "Commands:\n"
    "  solve [--goal G] [--heuristic H] [--all] [--json] [--tables DIR] [--threads N]\n"
    "        [--jobs N] [POSITION | FILE | -]\n"
    "        Solve POSITION, or one position per line of FILE or standard input.\n"
    "  readout [--goal G] [--json] [--tables DIR] [POSITION | FILE | -]\n"
    "        Print the five lower bounds of a position as the window shows them.\n"
    "  random [--count N] [--seed S] [--goal G] [--moves K]\n"
    "        Print N random solvable positions, ready for solve.\n"
    "  bench [--count N] [--seed S] [--heuristic H] [--goal G] [--tables DIR]\n"
    "        [--threads N] [--jobs N]\n"
    "        Solve N random positions (1000 by default) and print the total time.\n"
    "  tables build {sets} [--tables DIR]\n"
    "        Read or build and save the pattern databases of a heuristic.\n"
    "  tables status|verify [{sets}] [--tables DIR]\n"
    "        Tell for each table file whether it is ok, damaged, of the wrong size\n"
    "        or missing.\n"
    "  help [COMMAND]\n"
    "        Print this text, or the details of a command.\n"
    "\n"
    "POSITION is 16 numbers 0 to 15 (0 = blank) in reading order, rows from the\n"
    "top, separated by blanks or commas, as one argument or as 16.\n"
    "G is lower-right (default) or upper-left.\n"
    "H is {heuristic list}.\n"
    "DIR is where the table files are: by default $TESSARION_TABLES, else the\n"
    "working folder when it holds table files, else ~/.local/share/tessarion.\n"
    "\n"
    "Run 'tessarion-cli help COMMAND' for a command's details.\n";

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&);
  const char* const* usage;
};
constexpr Command kCommands[] = {
    {"solve", SolveCommand, &kSolveUsage},    {"readout", ReadoutCommand, &kReadoutUsage},
    {"random", RandomCommand, &kRandomUsage}, {"bench", BenchCommand, &kBenchUsage},
    {"tables", TablesCommand, &kTablesUsage},
};

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

int Run(std::vector<std::string> args) {
  if (args.empty()) {
    Error() << "no command given\n\n" << UsageText(kUsage);
    return kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || (command == "help" && args.empty())) {
    std::cout << UsageText(kUsage);
    return kExitOk;
  }
  if (command == "--version" || command == "-V") {
    std::cout << "tessarion-cli (Tessarion " << tessarion::Version() << ")\n";
    return kExitOk;
  }
  if (command == "help") {
    const Command* asked = FindCommand(args[0]);
    if (!asked || args.size() > 1) {
      Error() << (asked ? "help takes one command" : "no command '" + Printable(args[0]) + "'")
              << "\n\n"
              << UsageText(kUsage);
      return kExitUsage;
    }
    std::cout << UsageText(*asked->usage);
    return kExitOk;
  }
  const Command* found = FindCommand(command);
  if (!found) {
    Error() << "unknown command '" << Printable(command) << "'\n\n" << UsageText(kUsage);
    return kExitUsage;
  }
  SetCommandName(command);
  return found->run(args);
}

}  // namespace

int main(int argc, char** argv) {
  SetUpStandardStreams();
  InstallInterruptHandler();
  const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
  FlushOutput();
  return status;
}
