// The command examples of the README and of the man pages, run as written:
// what they print must be what the text shows, so that the docs cannot
// drift from the program.
//
// An example is a line "$ COMMAND" in an indented block of README.md, or in
// an .EX block of the EXAMPLES section of a man page; the lines after it, up
// to the next "$ " line or the end of the block, are what it prints on
// standard output (none shown: not compared). In them "..." stands for any
// text within a line, and a line of "..." alone for any lines; times ("12
// ms", "time_ms":12) are not compared. A command ends with status 0, or
// with the one that a shell comment at its end names ("# exit status 2").
// A block is left out when the line before it says why:
//   <!-- examples: skip: REASON -->        in Markdown
//   .\" examples: skip: REASON             in a man page, before .EX
//
// The examples of a file run in order, each through /bin/sh, in a scratch
// folder of their own that holds the README's bench/positions.txt, with the
// built tool first on the PATH. The user's data folder
// ($HOME/.local/share/tessarion) holds links to the files of the test's
// table cache, and the scratch home reads as /home/user in the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "run_cli.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

struct Example {
  std::string where;    // "README.md:123"
  std::string command;  // without "$ "
  std::vector<std::string> output;
  int status = 0;
};

struct Extracted {
  std::vector<Example> examples;
  std::vector<std::string> skipped;  // where and why
};

std::vector<std::string> FileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The examples of one block of lines (without the block's indentation),
// whose first line is line `first` of `file`.
void AddBlock(const std::string& file, std::size_t first, std::vector<std::string> block,
              std::vector<Example>& examples) {
  while (!block.empty() && block.back().empty()) block.pop_back();
  static const std::regex exitStatus("#\\s*exit status (\\d+)\\s*$");
  Example* current = nullptr;
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i].starts_with("$ ")) {
      Example& e = examples.emplace_back();
      e.where = file + ":" + std::to_string(first + i);
      e.command = block[i].substr(2);
      std::smatch status;
      if (std::regex_search(e.command, status, exitStatus)) e.status = std::stoi(status[1]);
      current = &e;
    } else if (current) {
      current->output.push_back(block[i]);
    }
  }
}

const std::string kSkip = "examples: skip";

// The indented blocks of a Markdown file; fenced blocks are not examples.
Extracted ReadmeExamples(const fs::path& path) {
  const std::vector<std::string> lines = FileLines(path);
  const std::string file = path.filename().string();
  Extracted found;
  bool fenced = false;
  std::string lastText;  // the last line before the block that is not blank
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with("```")) fenced = !fenced;
    const bool startsBlock = !fenced && line.starts_with("    ") && i > 0 && lines[i - 1].empty();
    if (!startsBlock) {
      if (!line.empty()) lastText = line;
      continue;
    }
    std::vector<std::string> block;
    std::size_t end = i;
    for (; end < lines.size() && (lines[end].empty() || lines[end].starts_with("    ")); ++end)
      block.push_back(lines[end].empty() ? "" : lines[end].substr(4));
    if (const auto at = lastText.find(kSkip);
        at != std::string::npos && lastText.starts_with("<!--"))
      found.skipped.push_back(
          file + ":" + std::to_string(i + 1) +
          lastText.substr(at + kSkip.size(), lastText.rfind("-->") - at - kSkip.size()));
    else
      AddBlock(file, i + 1, block, found.examples);
    i = end - 1;
    lastText.clear();
  }
  return found;
}

// A line of roff as it shows.
std::string Unescaped(std::string text) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\e", "\\"}};
  for (const auto& [escape, shown] : kEscapes)
    for (std::size_t at = text.find(escape); at != std::string::npos;
         at = text.find(escape, at + std::string(shown).size()))
      text.replace(at, std::string(escape).size(), shown);
  return text;
}

// The .EX blocks of the EXAMPLES section of a man page.
Extracted ManExamples(const fs::path& path) {
  const std::vector<std::string> lines = FileLines(path);
  const std::string file = path.filename().string();
  Extracted found;
  bool inExamples = false;
  std::string skip;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with(".SH")) inExamples = line == ".SH EXAMPLES";
    if (!inExamples) continue;
    if (line.starts_with(".\\\"") && line.find(kSkip) != std::string::npos)
      skip = line.substr(line.find(kSkip) + kSkip.size());
    if (line != ".EX") continue;
    std::vector<std::string> block;
    std::size_t end = i + 1;
    for (; end < lines.size() && lines[end] != ".EE"; ++end) block.push_back(Unescaped(lines[end]));
    if (!skip.empty())
      found.skipped.push_back(file + ":" + std::to_string(i + 1) + skip);
    else
      AddBlock(file, i + 2, block, found.examples);
    skip.clear();
    i = end;
  }
  return found;
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Whether an actual line is one the doc shows (blanks at the end of either
// do not count).
bool LineMatches(std::string shown, const std::string& actual) {
  shown = WithoutTrailingBlanks(shown);
  std::string pattern;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 3, "...") == 0) {
      pattern += ".*";
      i += 2;
    } else if (std::string("\\^$.|?*+()[]{}").find(shown[i]) != std::string::npos) {
      (pattern += '\\') += shown[i];
    } else {
      pattern += shown[i];
    }
  }
  // Times differ from run to run.
  pattern = std::regex_replace(pattern, std::regex("\\b[0-9]+ ms\\b"), "[0-9]+ ms");
  pattern = std::regex_replace(pattern, std::regex("\"time_ms\":[0-9]+"), "\"time_ms\":[0-9]+");
  return std::regex_match(WithoutTrailingBlanks(actual), std::regex(pattern));
}

bool OutputMatches(const std::vector<std::string>& shown, std::size_t i,
                   const std::vector<std::string>& actual, std::size_t j) {
  if (i == shown.size()) return j == actual.size();
  if (shown[i] == "...") {
    for (std::size_t k = j; k <= actual.size(); ++k)
      if (OutputMatches(shown, i + 1, actual, k)) return true;
    return false;
  }
  return j < actual.size() && LineMatches(shown[i], actual[j]) &&
         OutputMatches(shown, i + 1, actual, j + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void RunExamples(const Extracted& found) {
  ASSERT_FALSE(found.examples.empty()) << "no example found: the extractor or the docs changed";
  for (const std::string& skipped : found.skipped)
    std::cout << "example skipped: " << skipped << '\n';
  const ScratchFolder scratch("examples");
  const fs::path home = scratch.path() / "home";
  // Links to the cache's files: a build would replace a link, never a file
  // of the cache.
  const fs::path data = home / ".local" / "share" / "tessarion";
  fs::create_directories(data);
  for (const auto& entry : fs::directory_iterator(TESSARION_TABLE_CACHE))
    fs::create_symlink(entry.path(), data / entry.path().filename());
  fs::create_directories(scratch.path() / "bench");
  fs::copy_file(fs::path(TESSARION_SOURCE_DIR) / "bench" / "positions.txt",
                scratch.path() / "bench" / "positions.txt");
  CliRun run;
  run.program = "/bin/sh";
  run.workingFolder = scratch.path();
  const char* path = std::getenv("PATH");
  run.environment = {
      {"PATH",
       fs::path(CliProgram()).parent_path().string() + ":" + (path ? path : "/usr/bin:/bin")},
      {"HOME", home.string()},
      {"XDG_DATA_HOME", ""},
  };
  for (const Example& e : found.examples) {
    SCOPED_TRACE(e.where + ": $ " + e.command);
    CliResult r = RunCli({"-c", e.command}, run);
    for (std::size_t at = r.out.find(home.string()); at != std::string::npos;
         at = r.out.find(home.string(), at))
      r.out.replace(at, home.string().size(), "/home/user");
    EXPECT_EQ(r.status, e.status) << r.err;
    if (e.output.empty()) continue;
    EXPECT_TRUE(OutputMatches(e.output, 0, Lines(r.out), 0))
        << "the doc shows:\n"
        << Joined(e.output) << "the command prints:\n"
        << r.out << r.err;
  }
}

TEST(DocsExamplesWithTables, Readme) {
  RunExamples(ReadmeExamples(fs::path(TESSARION_SOURCE_DIR) / "README.md"));
}

TEST(DocsExamplesWithTables, ManPage) {
  RunExamples(ManExamples(fs::path(TESSARION_SOURCE_DIR) / "packaging" / "tessarion-cli.1.in"));
}

// The extractor itself: what it takes from a block and how it compares.
TEST(DocsExamples, ExtractsAndCompares) {
  std::vector<Example> examples;
  AddBlock("f", 10,
           {"$ a --x", "out 1", "", "$ b  # exit status 2", "$ c", "x ... y", "...", "last", ""},
           examples);
  ASSERT_EQ(examples.size(), 3u);
  EXPECT_EQ(examples[0].where, "f:10");
  EXPECT_EQ(examples[0].output, (std::vector<std::string>{"out 1", ""}));
  EXPECT_EQ(examples[1].status, 2);
  EXPECT_TRUE(examples[1].output.empty());
  const auto& shown = examples[2].output;
  EXPECT_TRUE(OutputMatches(shown, 0, {"x 1 2 y", "last"}, 0));
  EXPECT_TRUE(OutputMatches(shown, 0, {"x  y", "a", "b", "last"}, 0));
  EXPECT_FALSE(OutputMatches(shown, 0, {"x 1 2 z", "last"}, 0));
  EXPECT_FALSE(OutputMatches(shown, 0, {"x y", "last", "more"}, 0));
  EXPECT_TRUE(
      LineMatches("depth: 20   nodes: 108   time: 0 ms", "depth: 20   nodes: 108   time: 17 ms"));
  EXPECT_FALSE(
      LineMatches("depth: 20   nodes: 108   time: 0 ms", "depth: 20   nodes: 109   time: 0 ms"));
  EXPECT_TRUE(LineMatches("{\"a\":[1,...],\"time_ms\":0}", "{\"a\":[1,2],\"time_ms\":12}"));
  EXPECT_EQ(Unescaped("tessarion\\-cli check \\(dq1 2\\(dq"), "tessarion-cli check \"1 2\"");
}

}  // namespace
}  // namespace tessarion::testing
