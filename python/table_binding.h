// The Python side of a table folder: tessarion.Tables, its outcomes, and the
// tables a heuristic needs before a solve.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/tables.h"

namespace tessarion::python {

// A TableSet that Python threads share. Solves read its tables under a
// shared lock; loading and building take it alone, as the set asks. The
// locks are taken without the GIL (on the worker threads), so a thread
// that waits for one never holds up Python.
class Tables {
 public:
  // The folder given, or when there is none the one of the folder rule.
  Tables(const std::optional<std::filesystem::path>& folder, TableLayout layout);
  Tables(TableFolder folder, TableLayout layout);

  TableSet& Set() { return set_; }
  TableLayout Layout() const { return layout_; }
  const TableSet& Set() const { return set_; }
  std::shared_mutex& Lock() const { return lock_; }

  // "'/home/user/.local/share/tessarion' (the per-user data folder)".
  std::string DescribeFolder() const;
  // "tessarion.Tables().build('wd555')", with the folder when it was given.
  std::string BuildCall(std::string_view set) const;

  // "'/home/user/.local/share/tessarion/p815'".
  std::string FileOf(TableId table) const;

  // Whether every table of `kind` is loaded and its file unchanged, when
  // that can be told at once (false when a load or build holds the tables).
  bool ReadyFor(HeuristicKind kind) const;
  // Loads the missing tables of `kind` from the folder, and again those
  // whose file changed since. Empty when all are loaded; otherwise the
  // message of the ValueError to raise: which tables are not ready, why,
  // and how to build them. Runs without the GIL.
  std::string LoadFor(HeuristicKind kind);
  // Lets go of the tables of `ids` whose file changed since they were
  // loaded. The caller holds the lock alone.
  void ReleaseChanged(std::span<const TableId> ids);
  // With the GIL: when the layout asked to share the tables and a loaded
  // one is a private copy, warns once (RuntimeWarning) which and why.
  void WarnOfPrivateCopies();

 private:
  TableLayout layout_;
  TableSet set_;
  mutable std::shared_mutex lock_;
  bool warned_ = false;
};

// The tables of a set name: a heuristic with tables ("wd555", "wd636",
// "pdb78") or "all". Throws ValueError with the tool's message for another.
std::span<const TableId> TablesOfSet(const std::string& name);

// The Tables of the folder rule, made on first use and kept, one for each
// folder the rule has chosen, so that a script that solves again and again
// without naming its tables reads them once. Call with the GIL held.
std::shared_ptr<Tables> DefaultTables();

// Defines Tables, TableOutcome and TableFolder in the module.
void DefineTables(pybind11::module_& module);

}  // namespace tessarion::python
