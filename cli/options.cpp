/*
 * Parses command lines for the subcommands and words the errors and help that go with them.
 * ParseCommandLine sorts the arguments into options and positional words and deals with --help;
 * the typed readers then look up single options in the result, check them and convert them. An
 * option that is absent counts as success in those readers, so defaults are set apart from the
 * checks. Lists of names shown to the user are built from the heuristics table, and misspelt words
 * go through DidYouMean for a suggestion.
 */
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
    // With ", " and " or ", the names a, b and c become "a, b or c". An empty last separator means
    // the ordinary one is used throughout.
    if (i > 0) text += i + 1 == names.size() && !last.empty() ? last : separator;
    text += names[i];
  }
  return text;
}

void Replace(std::string& text, std::string_view what, const std::string& with) {
  // The search goes on after the inserted text, so a replacement that contained the placeholder
  // itself could not loop forever.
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

// Heuristics without table files are left out, since there is nothing to build or verify for them;
// "all" is added at the end.
std::string TableSetNames(std::string_view separator, std::string_view last) {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0) names.emplace_back(h.name);
  names.emplace_back("all");
  return Joined(names, separator, last);
}

// Each placeholder is replaced wherever it occurs, and text without one comes back unchanged. The
// "(default)" mark is tied to walking distance here, so it must change together with the default a
// command starts from, as in CheckCommand.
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

// Only prints; the caller still has to return the usage status.
void UsageError(const CommandHelp& help, std::string_view message) {
  Error() << message << '\n';
  std::cerr << "Usage: " << UsageText(help.synopsis) << "\nRun 'tessarion-cli help"
            << (help.name.empty() ? "" : " ") << help.name << "' for more.\n";
}

namespace {

// Changes ASCII letters only and does not depend on the locale, so the bytes of other characters
// pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal string alignment distance, upper and lower case alike: the
// edits (a character left out, added, replaced, or two swapped) that turn
// one word into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b, which makes
  // the last cell the answer. The first row and column are the cost against an empty word.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      // The three ways to get here: drop a character of a, add one of b, or match or replace one.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two swapped neighbours count as one edit. "gaol" is therefore 1 from "goal"; as two
      // replacements it would be 2, too many for a word of four letters.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string_view WithoutDashes(std::string_view word) {
  // A word of dashes only gives npos, which is cut to the length because substr throws on a start
  // past the end.
  return word.substr(std::min(word.find_first_not_of('-'), word.size()));
}

}  // namespace

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known,
                       bool quoted) {
  // Long typos are more likely than long words that differ by chance: one
  // edit in a short word, two in a longer one.
  const std::string_view bare = WithoutDashes(word);
  // The length limit bounds the size of the distance table, whatever was typed.
  if (bare.empty() || word.size() > 64) return "";
  std::optional<std::string_view> nearest;
  std::size_t best = 0;
  for (const std::string_view k : known) {
    const std::string_view target = WithoutDashes(k);
    // Dashes are dropped on both sides, so a missing or extra dash does not use up the edits
    // allowed.
    const std::size_t distance = EditDistance(bare, target);
    // A single letter is one edit from any other: only its other case is
    // near it.
    const std::size_t allowed = bare.size() == 1 ? 0 : target.size() <= 4 ? 1 : 2;
    // Strictly smaller, so the earlier word in the list wins a tie.
    if (distance <= allowed && (!nearest || distance < best)) nearest = k, best = distance;
  }
  if (!nearest && bare.size() >= 2) {
    // The start of exactly one known word.
    for (const std::string_view k : known) {
      // Catches abbreviations that are too many edits away: "--heur" lacks five letters of
      // "--heuristic" but is the start of it.
      if (!WithoutDashes(k).starts_with(bare)) continue;
      // A second match makes the word ambiguous, and no guess is better than an arbitrary one:
      // "--he" starts both --help and --heuristic.
      if (nearest) return "";
      nearest = k;
    }
  }
  if (!nearest) return "";
  const std::string_view quote = quoted ? "'" : "";
  return "; did you mean " + std::string(quote) + std::string(*nearest) + std::string(quote) + "?";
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
  // Set by "--", after which even words that start with a dash are positional.
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and words such as "-5" are positional, not options; so is an empty argument.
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
    // Split at the first '=', so the value may hold more of them. "--tables=" gives an empty
    // value, which still counts as given.
    if (const auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    if (contains(flags, name)) {
      if (value) {
        error = "option " + name + " takes no value";
        return false;
      }
      // Flags are stored with an empty value, in the same list as the valued options, so that Has
      // finds both kinds.
      out.options.emplace_back(name, "");
    } else if (contains(valued, name)) {
      if (!value) {
        if (i + 1 >= args.size()) {
          error = "option " + name + " needs a value";
          return false;
        }
        // Takes the next argument whatever it looks like and steps past it, so it is not parsed
        // again as an option or a position.
        value = args[++i];
      }
      out.options.emplace_back(name, *value);
    } else {
      std::vector<std::string_view> known(valued);
      known.insert(known.end(), flags.begin(), flags.end());
      // "-h" is no likely typo of a long option, nor a long one of it.
      std::erase_if(known,
                    [&](std::string_view k) { return (k.size() == 2) != (name.size() == 2); });
      error = "unknown option " + name + DidYouMean(name, known, false);
      return false;
    }
  }
  return true;
}

std::optional<int> ParseCommandLine(const std::vector<std::string>& args,
                                    const std::vector<std::string_view>& valued,
                                    std::vector<std::string_view> flags, const CommandHelp& help,
                                    ParsedArguments& out) {
  // Added here so that every command that parses through this function knows both spellings.
  flags.push_back("--help");
  flags.push_back("-h");
  std::string error;
  // Errors come before help: an unknown option fails with the usage status even when --help is
  // also given.
  if (!ParseArguments(args, valued, flags, out, error)) {
    UsageError(help, Printable(error));
    return kExitUsage;
  }
  if (out.Has("--help") || out.Has("-h")) {
    std::cout << UsageText(help.usage);
    return kExitOk;
  }
  return std::nullopt;
}

bool NoPositionalArguments(const ParsedArguments& parsed, const CommandHelp& help) {
  if (parsed.positional.empty()) return true;
  UsageError(help, "unexpected argument '" + Printable(parsed.positional.front()) + "'");
  return false;
}

bool SeedOption(const ParsedArguments& parsed, std::uint32_t& seed) {
  // Without --seed, runs started within the same second must differ too:
  // the system's random source, mixed with the clock's nanoseconds.
  std::random_device random;
  // Cut to 32 bits, the same range --seed accepts, so the narrowing below loses nothing.
  // NumberOption overwrites this value only when the option is given.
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
  // Both tests are needed: "12x" reads as 12 but stops before the end, while an empty text or a
  // number that does not fit sets the error code.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool NumberOption(const ParsedArguments& parsed, std::string_view name, std::uint64_t min,
                  std::uint64_t max, std::uint64_t& value) {
  const auto text = parsed.Value(name);
  // The caller's value is left alone, so it serves as the default. The same holds after an error,
  // because the number is read into a variable of its own first.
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
                  std::string_view choices, const std::vector<std::string_view>& names, T& value) {
  const auto name = parsed.Value(option);
  if (!name) return true;
  // The result is empty for an unknown name, which is then reported with the valid choices and the
  // nearest of them.
  const auto chosen = fromName(*name);
  if (!chosen) {
    Error() << option << " must be " << choices << ", not '" << Printable(*name) << "'"
            << DidYouMean(*name, names) << '\n';
    return false;
  }
  value = *chosen;
  return true;
}

}  // namespace

bool GoalOption(const ParsedArguments& parsed, GoalOrientation& goal) {
  return ChoiceOption(
      parsed, "--goal", GoalFromName, "lower-right or upper-left",
      {GoalName(GoalOrientation::kLowerRight), GoalName(GoalOrientation::kUpperLeft)}, goal);
}

bool HeuristicOption(const ParsedArguments& parsed, HeuristicKind& heuristic) {
  std::vector<std::string_view> names;
  for (const HeuristicInfo& h : kHeuristics) names.push_back(h.name);
  // The joined text is a temporary that lives until the call returns, which is long enough for the
  // view passed on.
  return ChoiceOption(parsed, "--heuristic", HeuristicFromName, "one of " + HeuristicNames(", "),
                      names, heuristic);
}

bool ThreadsOption(const ParsedArguments& parsed, int& threads) {
  // Without the option this 0 is passed on and replaces whatever the caller had in threads, unlike
  // the goal and heuristic readers, which keep the caller's value.
  std::uint64_t given = 0;
  if (!NumberOption(parsed, "--threads", 1, 64, given)) return false;
  threads = static_cast<int>(given);
  return true;
}

}  // namespace tessarion::cli
