#include "options.h"

#include <algorithm>
#include <iostream>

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

bool ParseNumber(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

bool ApplyThreadsOption(const ParsedArguments& parsed, std::string_view command) {
  const auto text = parsed.Value("--threads");
  if (!text) return true;
  std::uint64_t threads = 0;
  if (!ParseNumber(*text, threads) || threads < 1 || threads > 64) {
    std::cerr << "tessarion-cli " << command << ": --threads needs a number from 1 to 64, not '"
              << *text << "'\n";
    return false;
  }
  SetSearchThreads(static_cast<int>(threads));
  return true;
}

}  // namespace tessarion::cli
