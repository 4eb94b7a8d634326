// tessarion-cli: batch solving, read-outs, table builds and benchmarks over
// the same engine as the window.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"

namespace {

constexpr const char* kUsage =
    "Usage: tessarion-cli COMMAND [OPTIONS]\n"
    "\n"
    "Finds optimal solutions of the 15-puzzle.\n"
    "\n"
    "Commands:\n"
    "  solve [--goal G] [--heuristic H] [--all] [--json] [--tables DIR] [--threads N]\n"
    "        [POSITION]\n"
    "        Solve POSITION, or one position per line of standard input.\n"
    "  bench [--count N] [--seed S] [--heuristic H] [--goal G] [--tables DIR]\n"
    "        Solve N random positions (1000 by default) and print the total time.\n"
    "  readout [--goal G] [--json] [--tables DIR] [POSITION]\n"
    "        Print the five lower bounds of POSITION as the window shows them.\n"
    "  tables build wd555|wd636|pdb78|all [--tables DIR]\n"
    "        Read or build and save the pattern databases of a heuristic.\n"
    "  tables status [--tables DIR]\n"
    "        Tell for each table file whether it is present, of the wrong size or\n"
    "        missing.\n"
    "\n"
    "POSITION is 16 numbers 0 to 15 (0 = blank) in reading order, rows from the\n"
    "top, separated by blanks or commas, as one argument or as 16.\n"
    "G is lower-right (default) or upper-left.\n"
    "H is manhattan, wd (default), wd555, wd636 or pdb78.\n"
    "\n"
    "Run 'tessarion-cli COMMAND --help' for a command's details.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace tessarion::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "tessarion-cli (Tessarion " TESSARION_VERSION ")\n";
    return kExitOk;
  }
  InstallInterruptHandler();
  if (command == "solve") return SolveCommand(args);
  if (command == "bench") return BenchCommand(args);
  if (command == "tables") return TablesCommand(args);
  if (command == "readout") return ReadoutCommand(args);
  std::cerr << "tessarion-cli: unknown command '" << command << "'\n\n" << kUsage;
  return kExitUsage;
}
