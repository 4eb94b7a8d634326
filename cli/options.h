// Command-line options of tessarion-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/board.h"
#include "search/search_state.h"

namespace tessarion::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

// Names of the goal orientations and heuristics on the command line.
std::string_view GoalName(GoalOrientation orientation);
std::string_view HeuristicName(HeuristicKind kind);
std::optional<GoalOrientation> GoalFromName(std::string_view name);

// Splits "--name=value" and "--name value"; the flags listed in `flags` take
// no value. Fills `error` and returns false on a fault.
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

// A whole number of at most 18 digits.
bool ParseNumber(const std::string& text, std::uint64_t& value);

// Takes "--threads N" (1 to 64) when given and sets the search threads;
// prints the fault under the command's name and returns false when N is bad.
bool ApplyThreadsOption(const ParsedArguments& parsed, std::string_view command);

}  // namespace tessarion::cli
