// tessarion-cli: batch solving, checking and showing solutions, read-outs,
// table builds, random positions and benchmarks over the same engine as the
// window.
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

// Holds the placeholders {heuristic list} and {sets}, so it must go through UsageText before it is
// printed; otherwise the braces would show.
constexpr const char* kUsage =
    "Usage: tessarion-cli COMMAND [OPTIONS]\n"
    "\n"
    "Finds optimal solutions of the 15-puzzle.\n"
    "\n"
    "Commands:\n"
    "  solve [--goal G] [--heuristic H] [--all] [--format F | --json] [--moves]\n"
    "        [--tables DIR] [--threads N] [--jobs N] [--verbose] [POSITION | FILE | -]\n"
    "        Solve POSITION, or each position of FILE or of standard input.\n"
    "  check [--goal G] [--heuristic H] [--tables DIR] [--threads N]\n"
    "        POSITION [MOVES...]\n"
    "        Tell whether MOVES are legal, reach the goal and are optimal.\n"
    "  show POSITION [MOVES...]\n"
    "        Print POSITION as a 4 x 4 board, and the board after each move.\n"
    "  readout [--goal G] [--json] [--tables DIR] [POSITION | FILE | -]\n"
    "        Print the lower bounds of a position as the window shows them.\n"
    "  random [--count N] [--seed S] [--goal G] [--moves K]\n"
    "        Print N random solvable positions, ready for solve.\n"
    "  bench [--count N] [--seed S] [--heuristic H] [--goal G] [--tables DIR]\n"
    "        [--threads N] [--jobs N] [--verbose]\n"
    "        Solve N random positions (1000 by default) and print the total time.\n"
    "  tables build {sets} [--tables DIR]\n"
    "        Read or build and save the pattern databases of a heuristic.\n"
    "  tables status|verify [{sets}] [--tables DIR]\n"
    "        Tell for each table file whether it is ok, damaged, of the wrong size\n"
    "        or missing.\n"
    "  help [COMMAND]\n"
    "        Print this text, or the details of a command (as COMMAND --help).\n"
    "\n"
    "POSITION is 16 numbers in reading order, rows from the top, on one line or\n"
    "as a grid of four lines of four; the blank is 0, 16 or _; blanks or commas\n"
    "between the numbers. On the command line: one argument or 16.\n"
    "MOVES are the tiles to slide (15 14 13 ...) or the moves of the blank, U, D,\n"
    "L and R (the way the blank goes: U swaps it with the tile above it).\n"
    "G is lower-right (default) or upper-left.\n"
    "H is {heuristic list}.\n"
    "F is log (default: the window's log lines), line (one line per result) or\n"
    "json.\n"
    "DIR is where the table files are: by default $TESSARION_TABLES, else the\n"
    "working folder when it holds table files, else ~/.local/share/tessarion.\n"
    "\n"
    "Run 'tessarion-cli help COMMAND' for a command's details.\n";

// Has no placeholders, which is why Help can print its usage text directly.
const CommandHelp kHelpHelp = {"help", "tessarion-cli help [COMMAND]",
                               "Usage: tessarion-cli help [COMMAND]\n"
                               "\n"
                               "Prints the general help, or the details of COMMAND, as\n"
                               "'tessarion-cli COMMAND --help' and 'tessarion-cli --help COMMAND'\n"
                               "do. Words after COMMAND go along: 'help tables build' is\n"
                               "'tables build --help'.\n"};

// One row of the command table. The name is what the user types and what suggestions are drawn
// from.
struct Command {
  const char* name;
  // Null for "help", which Run handles before it looks at the table; code that calls through this
  // pointer must rule that row out first.
  int (*run)(const std::vector<std::string>&);
  const CommandHelp* help;
};
// The order of the rows is the order of the names in the tool's synopsis, and it also decides
// between equally near suggestions. A new command needs its row here to be found, suggested and
// listed.
constexpr Command kCommands[] = {
    {"solve", SolveCommand, &kSolveHelp},    {"check", CheckCommand, &kCheckHelp},
    {"show", ShowCommand, &kShowHelp},       {"readout", ReadoutCommand, &kReadoutHelp},
    {"random", RandomCommand, &kRandomHelp}, {"tables", TablesCommand, &kTablesHelp},
    {"bench", BenchCommand, &kBenchHelp},    {"help", nullptr, &kHelpHelp},
};

// The tool's one line of usage names the commands of the table:
// "tessarion-cli solve|check|...|help ...".
const CommandHelp& ToolHelp() {
  // Built once, on the first call, and kept for the life of the process together with the help
  // object made from it.
  static const std::string synopsis = [] {
    std::string text = "tessarion-cli ";
    for (const Command& c : kCommands) text += std::string(c.name) + "|";
    // Each name was added with a '|' after it, so the last one is overwritten by the space before
    // the dots.
    text.back() = ' ';
    return text + "...";
  }();
  // The empty name makes UsageError point to plain "tessarion-cli help" instead of the help of a
  // command.
  static const CommandHelp help = {"", synopsis, kUsage};
  return help;
}

// Matches the whole name, case included, and returns null when there is none. The pointer refers
// to the constant table, so it stays valid.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The views refer to the string literals of the table and so outlive the returned vector.
std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const Command& c : kCommands) names.emplace_back(c.name);
  return names;
}

// `help [COMMAND]`, `--help [COMMAND]`.
int Help(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cout << UsageText(kUsage);
    return kExitOk;
  }
  // Covers "help --help" and "help -h", which would otherwise be looked up as command names and
  // rejected.
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kHelpHelp.usage;
    return kExitOk;
  }
  const Command* asked = FindCommand(args[0]);
  if (!asked) {
    UsageError(kHelpHelp,
               "no command '" + Printable(args[0]) + "'" + DidYouMean(args[0], CommandNames()));
    return kExitUsage;
  }
  // `help tables build`: the help of what follows the command, as
  // `tables build --help` gives it.
  if (args.size() > 1 && asked->run) {
    // For "help tables build" this makes "build --help" and passes it to the tables command, which
    // then answers as if it had been called that way.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    rest.emplace_back("--help");
    // Set here because this path calls the command directly and does not pass through the same
    // step in Run.
    SetCommandName(args[0]);
    return asked->run(rest);
  }
  // Only the "help" row gets this far with further words, since it has no function to hand them
  // to: "help help solve" ends here.
  if (args.size() > 1) {
    UsageError(kHelpHelp, "help takes one command");
    return kExitUsage;
  }
  std::cout << UsageText(asked->help->usage);
  return kExitOk;
}

int Run(std::vector<std::string> args) {
  if (args.empty()) {
    Error() << "no command given\n\n" << UsageText(kUsage);
    return kExitUsage;
  }
  // Copied before the erase, which would leave a reference to the first element naming the next
  // argument.
  const std::string command = args.front();
  args.erase(args.begin());
  // Must come before the table lookup: the "help" row has a null function, which the call at the
  // end of Run would otherwise go through. Everything after the word is passed on, so "--help
  // tables build" works like "help tables build".
  if (command == "--help" || command == "-h" || command == "help") return Help(args);
  if (command == "--version" || command == "-V") {
    std::cout << "tessarion-cli (Tessarion) " << tessarion::Version() << "\n";
    return kExitOk;
  }
  const Command* found = FindCommand(command);
  if (!found) {
    // A word with a dash is compared with the two long options and not with the commands, so
    // "--hlep" suggests --help. The false leaves the suggestion unquoted.
    if (command.starts_with('-'))
      UsageError(ToolHelp(), "unknown option " + Printable(command) +
                                 DidYouMean(command, {"--help", "--version"}, false));
    else
      UsageError(ToolHelp(), "unknown command '" + Printable(command) + "'" +
                                 DidYouMean(command, CommandNames()));
    return kExitUsage;
  }
  SetCommandName(command);
  return found->run(args);
}

}  // namespace

// The handler is installed before any command runs, so a signal that comes during parsing is
// recorded as well. The program name is dropped here, and Run sees the command as its first
// argument.
int main(int argc, char** argv) {
  SetUpStandardStreams();
  InstallInterruptHandler();
  const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
  // Flushes what the command left buffered before its status becomes that of the process.
  FlushOutput();
  return status;
}
