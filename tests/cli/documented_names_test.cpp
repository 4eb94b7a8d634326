// The names that the man page and the README give: the heuristics, the
// table sets and the table files of the catalogue, which the tool, the
// completion (through the tool's help) and the Python module take from it,
// and the commands of the tool's table of commands. A heuristic, a table or
// a command added fails here until these texts name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_cli.h"
#include "tessarion/catalogue.h"

namespace tessarion::testing {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& file) {
  std::ifstream in(fs::path(TESSARION_SOURCE_DIR) / file);
  EXPECT_TRUE(in) << file;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's text with its hyphens plain: "\-\-heuristic" as
// "--heuristic".
std::string ManPage(const std::string& file) {
  return std::regex_replace(Read(file), std::regex(R"(\\-)"), "-");
}

std::string Joined(const std::vector<std::string>& names, const std::string& separator) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : separator) + name;
  return text;
}

std::vector<std::string> HeuristicNames() {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics) names.emplace_back(h.name);
  return names;
}

// The heuristics that read tables, then "all": what `tables build` takes.
std::vector<std::string> TableSets() {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0) names.emplace_back(h.name);
  names.emplace_back("all");
  return names;
}

std::vector<std::string> TableFiles() {
  std::vector<std::string> files;
  for (const TableInfo& t : kTables) files.emplace_back(t.file);
  return files;
}

// The part of `text` from the first `from` on, up to the first `to` after it.
std::string Part(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The first group of every match of `pattern` in `text`, in order.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator();
       ++m)
    found.push_back((*m)[1]);
  return found;
}

TEST(DocumentedNames, TheToolsManPageNamesEveryHeuristicSetAndTable) {
  const std::string page = ManPage("packaging/tessarion-cli.1.in");
  ASSERT_FALSE(page.empty());
  // The synopsis of solve, and of the three tables commands.
  EXPECT_NE(page.find("\n.OP --heuristic " + Joined(HeuristicNames(), "|") + "\n"),
            std::string::npos)
      << "solve's synopsis";
  const std::string sets = Joined(TableSets(), " | ");
  EXPECT_NE(page.find("\n.SY tessarion-cli\\ tables\\ build\n.BR " + sets + "\n"),
            std::string::npos)
      << "tables build's synopsis";
  for (const char* command : {"status", "verify"})
    EXPECT_NE(page.find(std::string("\n.SY tessarion-cli\\ tables\\ ") + command + "\n.RB [ " +
                        sets + " ]\n"),
              std::string::npos)
        << "tables " << command << "'s synopsis";
  // The option --heuristic describes each heuristic, in bold, in the
  // catalogue's order.
  const std::string option = Part(page, "\n.BI --heuristic \" H\"\n", "\n.TP\n");
  EXPECT_EQ(Matches(option, R"(\n\.B ([a-z0-9]+)\n)"), HeuristicNames()) << option;
  // The table folder names every table file, in the catalogue's order.
  const std::string folder = Part(page, "\n.SH TABLE FOLDER\n", "\n.SH ");
  EXPECT_EQ(Matches(folder, R"(\b(p[0-9]+)\b)"), TableFiles()) << folder;
}

TEST(DocumentedNames, TheReadmeNamesEveryHeuristicSetAndTable) {
  const std::string readme = Read("README.md");
  ASSERT_FALSE(readme.empty());
  EXPECT_NE(readme.find("[--heuristic " + Joined(HeuristicNames(), "|") + "]\n"),
            std::string::npos);
  const std::string sets = Joined(TableSets(), "|");
  EXPECT_NE(readme.find("tessarion-cli tables build " + sets + " [--tables DIR]\n"),
            std::string::npos);
  EXPECT_NE(readme.find("tessarion-cli tables status|verify [" + sets + "] [--tables DIR]\n"),
            std::string::npos);
  // The table of the lower bounds: a row per heuristic, with its files.
  const std::string bounds = Part(readme, "\n| heuristic | tables |\n", "\n\n");
  EXPECT_EQ(Matches(bounds, R"(\n(\|) )").size(), kHeuristics.size() + 1) << bounds;
  EXPECT_EQ(Matches(bounds, R"(\b(p[0-9]+)\b)"), TableFiles()) << bounds;
}

TEST(DocumentedNames, TheManPageAndTheReadmeDescribeEveryCommand) {
  const std::vector<std::string> commands = ToolCommands();
  ASSERT_FALSE(commands.empty());
  const std::string page = ManPage("packaging/tessarion-cli.1.in");
  const std::string readme = Read("README.md");
  // A synopsis each, and in COMMANDS a paragraph each ("tables build",
  // "tables status" and "tables verify" for tables).
  const std::string described = Part(page, "\n.SH COMMANDS\n", "\n.SH ");
  const std::vector<std::string> paragraphs = Matches(described, R"(\n\.TP\n\.BR? ([a-z]+))");
  EXPECT_EQ(std::set<std::string>(paragraphs.begin(), paragraphs.end()),
            std::set<std::string>(commands.begin(), commands.end()));
  for (const std::string& command : commands) {
    EXPECT_NE(page.find("\n.SY tessarion-cli\\ " + command), std::string::npos) << command;
    EXPECT_NE(readme.find("\n    tessarion-cli " + command + " "), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace tessarion::testing
