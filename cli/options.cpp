#include "options.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <random>

#include "output.h"

namespace tessarion::cli {

std::string_view HeuristicName(HeuristicKind kind) { return Heuristic(kind).name; }

namespace {

// The names joined by `separator`, the last two by `last` when given.
std::string Joined(const std::vector<std::string>& names, std::string_view separator,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() && !last.empty() ? last : separator;
    text += names[i];
  }
  return text;
}

void Replace(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::string HeuristicNames(std::string_view separator, std::string_view last) {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics) names.emplace_back(h.name);
  return Joined(names, separator, last);
}

std::string TableSetNames(std::string_view separator, std::string_view last) {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0) names.emplace_back(h.name);
  names.emplace_back("all");
  return Joined(names, separator, last);
}

std::string UsageText(std::string_view text) {
  std::string usage(text);
  Replace(usage, "{heuristics}", HeuristicNames("|"));
  std::vector<std::string> listed;
  for (const HeuristicInfo& h : kHeuristics)
    listed.push_back(std::string(h.name) +
                     (h.kind == HeuristicKind::kWalkingDistance ? " (default)" : ""));
  Replace(usage, "{heuristic list}", Joined(listed, ", ", " or "));
  Replace(usage, "{sets}", TableSetNames());
  return usage;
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
    Error() << Printable(error) << "\n\n" << UsageText(usage);
    return kExitUsage;
  }
  if (out.Has("--help") || out.Has("-h")) {
    std::cout << UsageText(usage);
    return kExitOk;
  }
  return std::nullopt;
}

bool NoPositionalArguments(const ParsedArguments& parsed, const char* usage) {
  if (parsed.positional.empty()) return true;
  Error() << "unexpected argument '" << Printable(parsed.positional.front()) << "'\n\n"
          << UsageText(usage);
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
  return ChoiceOption(parsed, "--heuristic", HeuristicFromName, "one of " + HeuristicNames(", "),
                      heuristic);
}

bool ThreadsOption(const ParsedArguments& parsed, int& threads) {
  std::uint64_t given = 0;
  if (!NumberOption(parsed, "--threads", 1, 64, given)) return false;
  threads = static_cast<int>(given);
  return true;
}

}  // namespace tessarion::cli
