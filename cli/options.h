// Command-line options of tessarion-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/board.h"
#include "tessarion/catalogue.h"

namespace tessarion::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The heuristic's name on the command line.
std::string_view HeuristicName(HeuristicKind kind);
// "manhattan|wd|wd555|wd636|pdb78": the names of the catalogue's heuristics,
// joined by `separator` (the last pair by `last` when given: "wd636 or pdb78").
std::string HeuristicNames(std::string_view separator, std::string_view last = {});
// "wd555|wd636|pdb78|all": the names of the table sets.
std::string TableSetNames(std::string_view separator = "|", std::string_view last = {});
// A usage text with the catalogue's names in place of {heuristics}
// ("manhattan|wd|..."), {heuristic list} ("manhattan, wd (default), ... or
// pdb78") and {sets} ("wd555|wd636|pdb78|all").
std::string UsageText(std::string_view text);

// What a command tells of itself: its name, one line of usage for messages
// about its arguments, and its whole help.
struct CommandHelp {
  std::string_view name;      // "solve"; empty for the tool as a whole
  std::string_view synopsis;  // "tessarion-cli solve [OPTIONS] [POSITION | FILE | -]"
  std::string_view usage;     // what 'help solve' prints, before UsageText
};

// Tells the user of a fault in the arguments: `message` on standard error,
// then the command's one line of usage and where its whole help is.
void UsageError(const CommandHelp& help, std::string_view message);

// "; did you mean 'solve'?" when one of `known` is close to `word` (a letter
// or two mistyped, swapped, left out or added, or the start of just one of
// them), quoted when `quoted`; "" otherwise.
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known,
                       bool quoted = true);

// Splits "--name=value" and "--name value"; the flags listed in `flags` take
// no value. Fills `error` and returns false on a fault (an unknown option
// with the nearest known one, when there is one).
struct ParsedArguments {
  std::vector<std::pair<std::string, std::string>> options;  // in order given
  std::vector<std::string> positional;
  std::optional<std::string> Value(std::string_view name) const;
  bool Has(std::string_view name) const;
};

bool ParseArguments(const std::vector<std::string>& args,
                    const std::vector<std::string_view>& valued,
                    const std::vector<std::string_view>& flags, ParsedArguments& out,
                    std::string& error);

// ParseArguments for a command, with --help and -h among the flags.
// Returns the exit status when the command is done: its help printed for
// --help (0), or a fault told with UsageError (2); nothing when the command
// should run.
std::optional<int> ParseCommandLine(const std::vector<std::string>& args,
                                    const std::vector<std::string_view>& valued,
                                    std::vector<std::string_view> flags, const CommandHelp& help,
                                    ParsedArguments& out);

// False after telling the user (UsageError) when there are positional
// arguments.
bool NoPositionalArguments(const ParsedArguments& parsed, const CommandHelp& help);

// The seed of "--seed S" (0 to 2^32 - 1), by default a new one for every
// run (from the system's random source and the clock);
// false after telling the user when S is bad.
bool SeedOption(const ParsedArguments& parsed, std::uint32_t& seed);

// Reads option `name` into `value` when given. Returns false after telling
// the user ("--count needs a number from 1 to 1000000000, not '0'") when it
// is not a whole number from `min` to `max`.
bool NumberOption(const ParsedArguments& parsed, std::string_view name, std::uint64_t min,
                  std::uint64_t max, std::uint64_t& value);

// The goal of "--goal G" (lower right when not given); false after telling
// the user when G is not a goal's name.
bool GoalOption(const ParsedArguments& parsed, GoalOrientation& goal);
// The heuristic of "--heuristic H" (kept when not given); false likewise.
bool HeuristicOption(const ParsedArguments& parsed, HeuristicKind& heuristic);

// The threads of one search, "--threads N" (1 to 64), 0 when not given (as
// many as there are cores); false after telling the user when N is bad.
bool ThreadsOption(const ParsedArguments& parsed, int& threads);

// The largest --count of `bench` and `random`.
inline constexpr std::uint64_t kMaxCount = 1'000'000'000;
// The most jobs of `solve` and `bench`.
inline constexpr std::uint64_t kMaxJobs = 256;

}  // namespace tessarion::cli
