// The names that the module's docstrings and messages list, taken from the
// catalogue (include/tessarion/catalogue.h), so that they name every
// heuristic, table set and table file there is.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/catalogue.h"

namespace tessarion::python {

// "a, b, c", or "a, b or c" with `last` " or ".
inline std::string NameList(const std::vector<std::string>& names, std::string_view last = ", ") {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? last : std::string_view(", ");
    text += names[i];
  }
  return text;
}

// The heuristics, quoted, the default marked: "\"manhattan\", \"wd\" (the
// default), ... or \"pdb78\"".
inline std::string QuotedHeuristics() {
  std::vector<std::string> names;
  for (const HeuristicInfo& h : kHeuristics)
    names.push_back('"' + std::string(h.name) + '"' +
                    (h.kind == HeuristicKind::kWalkingDistance ? " (the default)" : ""));
  return NameList(names, " or ");
}

// The heuristics that read tables, which are also the names of the table
// sets: "wd555", "wd636", "pdb78"; with `all`, "all" after them.
inline std::vector<std::string> TableSetNames(bool all, bool quoted) {
  std::vector<std::string> names;
  const std::string quote = quoted ? "\"" : "";
  for (const HeuristicInfo& h : kHeuristics)
    if (h.tableCount > 0) names.push_back(quote + std::string(h.name) + quote);
  if (all) names.push_back(quote + "all" + quote);
  return names;
}

// The table files of each set, a line each: "    wd555: p15, p610, p1115".
inline std::string TableFilesBySet() {
  std::string text;
  for (const HeuristicInfo& h : kHeuristics) {
    if (h.tableCount == 0) continue;
    std::vector<std::string> files;
    for (const TableId id : h.Tables()) files.emplace_back(Table(id).file);
    text += "\n    " + std::string(h.name) + ": " + NameList(files);
  }
  return text;
}

// `text` with "{heuristics}", "{table heuristics}", "{sets}", "{table files}",
// "{first table}" and "{last table}" replaced by the catalogue's names, kept
// for the life of the process (a docstring of the module).
inline const char* Docstring(std::string text) {
  const auto replace = [&text](std::string_view what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
      text.replace(at, what.size(), with);
  };
  replace("{heuristics}", QuotedHeuristics());
  replace("{table heuristics}", NameList(TableSetNames(false, false)));
  replace("{sets}", NameList(TableSetNames(true, true), " or "));
  replace("{table files}", TableFilesBySet());
  replace("{first table}", std::string(kTables.front().file));
  replace("{last table}", std::string(kTables.back().file));
  static std::deque<std::string> kept;
  return kept.emplace_back(std::move(text)).c_str();
}

}  // namespace tessarion::python
