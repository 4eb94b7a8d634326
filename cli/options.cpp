#include "options.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <random>

#include "output.h"
#include "search/parallel_iteration.h"

namespace tessarion::cli {

std::string_view GoalName(GoalOrientation orientation) {
  return orientation == 0 ? "upper-left" : "lower-right";
}

std::string_view HeuristicName(HeuristicKind kind) { return Heuristic(kind).name; }

std::optional<GoalOrientation> GoalFromName(std::string_view name) {
  if (name == "upper-left") return 0;
  if (name == "lower-right") return 1;
  return std::nullopt;
}

std::optional<std::string> ParsedArguments::Value(std::string_view name) const {
  std::optional<std::string> value;
  for (const auto& [key, v] : options)
    if (key == name) value = v;  // the last one given wins
  return value;
}

bool ParsedArguments::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == name; });
}

bool ParseArguments(const std::vector<std::string>& args,
                    const std::vector<std::string_view>& valued,
                    const std::vector<std::string_view>& flags, ParsedArguments& out,
                    std::string& error) {
  auto contains = [](const std::vector<std::string_view>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9')) {
      out.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a;
    std::optional<std::string> value;
    if (const auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (contains(flags, name)) {
      if (value) {
        error = "option " + name + " takes no value";
        return false;
      }
      out.options.emplace_back(name, "");
    } else if (contains(valued, name)) {
      if (!value) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        value = args[++i];
      }
      out.options.emplace_back(name, *value);
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

std::optional<int> ParseCommandLine(const std::vector<std::string>& args,
                                    const std::vector<std::string_view>& valued,
                                    std::vector<std::string_view> flags, const char* usage,
                                    ParsedArguments& out) {
  flags.push_back("--help");
  flags.push_back("-h");
  std::string error;
  if (!ParseArguments(args, valued, flags, out, error)) {
    Error() << Printable(error) << "\n\n" << usage;
    return kExitUsage;
  }
  if (out.Has("--help") || out.Has("-h")) {
    std::cout << usage;
    return kExitOk;
  }
  return std::nullopt;
}

bool NoPositionalArguments(const ParsedArguments& parsed, const char* usage) {
  if (parsed.positional.empty()) return true;
  Error() << "unexpected argument '" << Printable(parsed.positional.front()) << "'\n\n" << usage;
  return false;
}

bool SeedOption(const ParsedArguments& parsed, std::uint32_t& seed) {
  // Without --seed, runs started within the same second must differ too:
  // the system's random source, mixed with the clock's nanoseconds.
  std::random_device random;
  auto value = static_cast<std::uint64_t>(
      (random() ^
       static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())) &
      0xFFFFFFFFu);
  if (!NumberOption(parsed, "--seed", 0, 0xFFFFFFFFu, value)) return false;
  seed = static_cast<std::uint32_t>(value);
  return true;
}

namespace {

// A whole number in decimal digits; false when it is not one or does not
// fit. (from_chars of an unsigned type takes no sign and no spaces.)
bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool NumberOption(const ParsedArguments& parsed, std::string_view name, std::uint64_t min,
                  std::uint64_t max, std::uint64_t& value) {
  const auto text = parsed.Value(name);
  if (!text) return true;
  std::uint64_t number = 0;
  if (!ParseNumber(*text, number) || number < min || number > max) {
    Error() << name << " needs a number from " << min << " to " << max << ", not '"
            << Printable(*text) << "'\n";
    return false;
  }
  value = number;
  return true;
}

namespace {

// Reads `option` when given into `value` through `fromName`; false after
// telling the user what it must be.
template <class T, class FromName>
bool ChoiceOption(const ParsedArguments& parsed, std::string_view option, FromName fromName,
                  std::string_view choices, T& value) {
  const auto name = parsed.Value(option);
  if (!name) return true;
  const auto chosen = fromName(*name);
  if (!chosen) {
    Error() << option << " must be " << choices << ", not '" << Printable(*name) << "'\n";
    return false;
  }
  value = *chosen;
  return true;
}

}  // namespace

bool GoalOption(const ParsedArguments& parsed, GoalOrientation& goal) {
  return ChoiceOption(parsed, "--goal", GoalFromName, "lower-right or upper-left", goal);
}

bool HeuristicOption(const ParsedArguments& parsed, HeuristicKind& heuristic) {
  std::string choices = "one of";
  for (const HeuristicInfo& h : kHeuristics)
    (choices += h.kind == kHeuristics.front().kind ? " " : ", ") += h.name;
  return ChoiceOption(parsed, "--heuristic", HeuristicFromName, choices, heuristic);
}

bool ApplyThreadsOption(const ParsedArguments& parsed) {
  std::uint64_t threads = 0;
  if (!NumberOption(parsed, "--threads", 1, 64, threads)) return false;
  if (threads != 0) SetSearchThreads(static_cast<int>(threads));
  return true;
}

}  // namespace tessarion::cli
