/*
 * Prints generated positions, one per line. The options are parsed and range-checked first, and
 * then a single generator, built from the seed and the goal, is drawn from once per line. Its two
 * draws, uniform positions and walks from the goal, share that one loop.
 */
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"
#include "tessarion/board.h"

namespace tessarion::cli {

const CommandHelp kRandomHelp = {
    "random", "tessarion-cli random [--count N] [--seed S] [--goal G] [--moves K]",
    "Usage: tessarion-cli random [--count N] [--seed S] [--goal lower-right|upper-left]\n"
    "                            [--moves K]\n"
    "\n"
    "Prints N positions (1 by default, at most 1000000000), one per line, in the\n"
    "form that solve reads.\n"
    "\n"
    "  --seed S    0 to 4294967295: the same S gives the same positions on every\n"
    "              run and machine (default: a new seed for every run)\n"
    "  --goal G    the goal the positions are solvable for (default lower-right)\n"
    "  --moves K   instead of uniformly random positions (those of the window's\n"
    "              \"Random\" and of bench), positions reached from the goal by K\n"
    "              random moves of the blank, 0 to 1000000, never undoing the move\n"
    "              before: at most K moves from the goal\n"};

int RandomCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--count", "--seed", "--goal", "--moves"}, {},
                                   kRandomHelp, parsed))
    return *done;
  if (!NoPositionalArguments(parsed, kRandomHelp)) return kExitUsage;
  std::uint64_t count = 1;
  std::uint32_t seed = 0;
  std::uint64_t moves = 0;
  GoalOrientation goal = GoalOrientation::kLowerRight;
  // The checks stop at the first option that fails, and nothing has been printed by then.
  if (!NumberOption(parsed, "--count", 1, kMaxCount, count) || !SeedOption(parsed, seed) ||
      !NumberOption(parsed, "--moves", 0, 1'000'000, moves) || !GoalOption(parsed, goal))
    return kExitUsage;
  // Presence is kept apart from the value, since moves is 0 both without the option and with
  // --moves 0, and only the latter asks for walks.
  const bool walk = parsed.Value("--moves").has_value();

  // Built once, outside the loop: a generator made anew from the same seed would repeat its first
  // position.
  PositionGenerator generator(seed, goal);
  for (std::uint64_t i = 0; i < count; ++i) {
    const Board board = walk ? generator.NextWalk(moves) : generator.Next();
    std::cout << FormatPosition(board) << '\n';
    // Looked at after a whole line is written, so an interrupt ends a long run between two
    // positions.
    if (Interrupted()) ExitInterrupted();
  }
  return kExitOk;
}

}  // namespace tessarion::cli
