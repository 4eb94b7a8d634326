#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "Pruntables.h"
#include "commands.h"
#include "interrupt.h"
#include "options.h"
#include "output.h"

namespace tessarion::cli {

const char* const kRandomUsage =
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
    "              before: at most K moves from the goal\n";

namespace {

// A uniform draw from 0..n-1 (n <= 4) from the engine's generator, which
// gives 15 bits a number: draws past the last whole multiple of n are
// repeated.
int Draw(int n) {
  const int limit = 32768 - 32768 % n;
  for (;;)
    if (const int r = RandomNumber(); r < limit) return r % n;
}

// K moves of the blank from the goal, each to a neighbouring cell other
// than the one it just left.
Board RandomWalk(GoalOrientation goal, std::uint64_t moves) {
  Board board = GoalBoard(goal);
  int blank = goal == 0 ? 0 : 15;
  int previous = -1;
  for (std::uint64_t m = 0; m < moves; ++m) {
    int choices[4];
    int n = 0;
    const int row = blank / 4, column = blank % 4;
    for (const int next : {row > 0 ? blank - 4 : -1, row < 3 ? blank + 4 : -1,
                           column > 0 ? blank - 1 : -1, column < 3 ? blank + 1 : -1})
      if (next != -1 && next != previous) choices[n++] = next;
    const int next = choices[Draw(n)];
    board[blank] = board[next];
    board[next] = 0;
    previous = blank;
    blank = next;
  }
  return board;
}

}  // namespace

int RandomCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(args, {"--count", "--seed", "--goal", "--moves"}, {},
                                   kRandomUsage, parsed))
    return *done;
  if (!NoPositionalArguments(parsed, kRandomUsage)) return kExitUsage;
  std::uint64_t count = 1;
  std::uint32_t seed = 0;
  std::uint64_t moves = 0;
  GoalOrientation goal = 1;
  if (!NumberOption(parsed, "--count", 1, kMaxCount, count) || !SeedOption(parsed, seed) ||
      !NumberOption(parsed, "--moves", 0, 1'000'000, moves) || !GoalOption(parsed, goal))
    return kExitUsage;
  const bool walk = parsed.Value("--moves").has_value();

  SeedRandom(seed);
  for (std::uint64_t i = 0; i < count; ++i) {
    Board board{};
    if (walk)
      board = RandomWalk(goal, moves);
    else
      RandomBoard(board, goal);
    std::cout << FormatPosition(board) << '\n';
    if (Interrupted()) ExitInterrupted();
  }
  return kExitOk;
}

}  // namespace tessarion::cli
