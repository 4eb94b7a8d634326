/*
 * Gives Python the pattern-database tables of a folder: building, loading, checking and describing
 * them, and the preparation that solves need. The set operations turn a set name into table ids,
 * run the engine's work on a worker thread with a queue for its progress, and convert the engine's
 * outcomes to plain strings and numbers. Solves come in through ReadyFor, LoadFor and
 * WarnOfPrivateCopies instead. Both paths meet at the lock of a Tables object: loading, releasing
 * and building take it exclusively, while solves take it shared. The worker must not touch Python,
 * so Python errors about a set are raised on the calling thread.
 */
#include "table_binding.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "docstrings.h"
#include "run_interruptibly.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace tessarion::python {

namespace {

// Computed at compile time and kept for the whole program, because TablesOfSet hands out a span
// over it for "all".
constexpr auto kAllTables = [] {
  std::array<TableId, kTables.size()> all{};
  for (std::size_t i = 0; i < kTables.size(); ++i) all[i] = kTables[i].id;
  return all;
}();

// The folder as the user will find it: absolute, without "." or "..".
fs::path Shown(const fs::path& path) {
  // The error_code form does not throw when the working folder cannot be determined; the path is
  // then shown as it was given.
  std::error_code error;
  fs::path shown = fs::absolute(path, error).lexically_normal();
  if (error) return path;
  // Normalizing "/data/tables/" keeps the slash at the end, which leaves an empty file name, so
  // the parent "/data/tables" is taken. The root "/" has no relative part and stays as it is.
  if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();
  return shown;
}

std::string Quoted(const fs::path& path) { return "'" + Shown(path).string() + "'"; }

// What Python sees of a TableOutcome.
struct Outcome {
  std::string name;
  std::string state;
  std::string message;
  std::uintmax_t fileBytes = 0;
  // Separate from `saved`: a table can be generated and still fail to be written, and `message`
  // then says why.
  bool built = false;
  bool saved = false;
  // This and `holding` come from the table set at the moment of conversion, not from the engine's
  // outcome.
  bool loaded = false;
  std::string holding;

  // Goes by the text of the state, so that a state which Status rewrites to "changed" is no longer
  // ok either.
  bool Ok() const { return state == TableStateName(TableState::kOk); }
};

// The values are matched to the fields of Outcome by position, so a field added or moved there has
// to be added or moved here too.
Outcome ToPython(const TableOutcome& o, const TableSet& set) {
  return {std::string(Table(o.table).file),
          std::string(TableStateName(o.state)),
          o.message,
          o.fileBytes,
          o.built,
          o.saved,
          set.Loaded(o.table),
          std::string(TableHoldingText(set.HoldingOf(o.table)))};
}

std::vector<Outcome> ToPython(const std::vector<TableOutcome>& outcomes, const TableSet& set) {
  std::vector<Outcome> converted;
  for (const TableOutcome& o : outcomes) converted.push_back(ToPython(o, set));
  return converted;
}

// The table work of an engine call, kept for the calling thread, which
// hands it to the progress callback with the GIL held.
class ProgressQueue : public EventSink {
 public:
  // Comes from the engine's work without the GIL, so it only stores the step; calling the Python
  // callback from here would be an error.
  void TableWork(const TableProgress& progress) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(progress);
  }

  // Calls `progress(name, phase, fraction)` for what came in since the last
  // call. With the GIL.
  void Deliver(const py::object& progress) {
    // The steps are swapped out under the mutex and reported after it is released, so a slow
    // callback does not hold up the worker in TableWork. When the callback raises, the rest of the
    // batch taken is dropped.
    std::vector<TableProgress> taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(pending_);
    }
    // Tested after the swap, so the queue is emptied even without a callback and does not grow
    // during a long build.
    if (progress.is_none()) return;
    for (const TableProgress& p : taken)
      progress(std::string(Table(p.table).file), std::string(TablePhaseName(p.phase)), p.fraction);
  }

 private:
  std::mutex mutex_;
  std::vector<TableProgress> pending_;
};

// Runs `work(events, abort)` interruptibly, with the progress callback.
template <class Work>
void RunWithProgress(const py::object& progress, Work work) {
  // The queue and the flag live in this frame although the worker uses them. That holds because
  // RunInterruptibly returns or throws only once the worker has ended. Its last call of the slice
  // function delivers the steps that came in after the final wait.
  ProgressQueue events;
  std::atomic<bool> abort{false};
  RunInterruptibly([&] { work(events, abort); }, abort, [&] { events.Deliver(progress); });
}

std::vector<Outcome> Build(Tables& tables, const std::string& set, const py::object& progress) {
  // Resolved first, so that an unknown set name raises before anything is done to the folder.
  const std::span<const TableId> ids = TablesOfSet(set);
  // Done before the worker starts, so an unusable folder is reported as a ValueError without
  // waiting for the lock.
  if (const std::string fault = tables.Set().PrepareFolder(); !fault.empty())
    throw py::value_error("the table folder " + tables.DescribeFolder() +
                          " cannot be used: " + fault);
  std::vector<TableOutcome> outcomes;
  RunWithProgress(progress, [&](EventSink& events, std::atomic<bool>& abort) {
    // Taken on the worker, not on the calling thread. A running solve holds the lock shared and
    // needs the GIL at its pump ticks; a thread that waited here with the GIL held would block
    // that solve, and both would wait forever.
    std::unique_lock lock(tables.Lock());
    outcomes = tables.Set().Build(ids, events, &abort);
  });
  // Collects all the failures into one message, such as "p15: build failed (reason); p610:
  // aborted". Ctrl-C does not get this far, since RunWithProgress has then already thrown
  // KeyboardInterrupt.
  std::string failed;
  for (const TableOutcome& o : outcomes) {
    if (o.Ok()) continue;
    if (!failed.empty()) failed += "; ";
    (failed += Table(o.table).file) += ": ";
    failed += TableStateName(o.state);
    if (!o.message.empty()) failed += " (" + o.message + ")";
  }
  // One failed table makes the whole call raise, so a list returned to Python holds only outcomes
  // that are ok.
  if (!failed.empty())
    throw std::runtime_error("not every table of " + set + " is built in " +
                             tables.DescribeFolder() + ": " + failed);
  return ToPython(outcomes, tables.Set());
}

// Unlike Build, this does not raise for a table that cannot be read: its outcome carries the
// reason, and the caller has to look at `ok`.
std::vector<Outcome> Load(Tables& tables, const std::string& set, const py::object& progress) {
  const std::span<const TableId> ids = TablesOfSet(set);
  std::vector<TableOutcome> outcomes;
  RunWithProgress(progress, [&](EventSink& events, std::atomic<bool>& abort) {
    std::unique_lock lock(tables.Lock());
    // Tables whose file changed are dropped first, under the same exclusive lock, so that the loop
    // below reads them again instead of finding them loaded.
    tables.ReleaseChanged(ids);
    // The flag is looked at between tables. A list cut short by it does not reach Python, because
    // the exception that set the flag is thrown in its place.
    for (TableId id : ids)
      if (!abort) outcomes.push_back(tables.Set().Load(id, events));
  });
  return ToPython(outcomes, tables.Set());
}

// Checks the files on disk and reports failures in the outcomes, as Load does, without raising for
// them.
std::vector<Outcome> Verify(Tables& tables, const std::string& set, const py::object& progress) {
  const std::span<const TableId> ids = TablesOfSet(set);
  std::vector<TableOutcome> outcomes;
  RunWithProgress(progress, [&](EventSink& events, std::atomic<bool>& abort) {
    for (TableId id : ids)
      if (!abort) outcomes.push_back(tables.Set().Verify(id, events));
  });
  return ToPython(outcomes, tables.Set());
}

// What `tessarion-cli tables status` says of each file (it reads and
// checks every one), with how the loaded ones are held; a loaded table
// whose file changed since it was loaded is "changed".
std::vector<Outcome> Status(Tables& tables, const std::string& set, const py::object& progress) {
  const std::span<const TableId> ids = TablesOfSet(set);
  std::vector<Outcome> outcomes;
  RunWithProgress(progress, [&](EventSink& events, std::atomic<bool>& abort) {
    // A shared hold lets solves go on during the check but keeps loads and builds out, so the
    // state, `loaded` and `holding` of a table belong together. The conversion can run on the
    // worker because Outcome contains no Python objects.
    std::shared_lock lock(tables.Lock());
    for (TableId id : ids) {
      if (abort) break;
      Outcome outcome = ToPython(tables.Set().Verify(id, events, &abort), tables.Set());
      // Verify judges the file as it is now, which may be fine although the copy in memory came
      // from earlier contents. For a loaded table that difference matters more, so it replaces
      // both the state and the message.
      if (outcome.loaded && !tables.Set().Unchanged(id)) {
        outcome.state = "changed";
        outcome.message =
            "the file changed after it was loaded; load() or the next solve reads it again";
      }
      outcomes.push_back(std::move(outcome));
    }
  });
  return outcomes;
}

}  // namespace

// Without a folder, ChooseTableFolder applies the folder rule. The layout is also kept by itself,
// as the one asked for, since how a table ends up being held can differ from it.
Tables::Tables(const std::optional<fs::path>& folder, TableLayout layout)
    : layout_(layout), set_(ChooseTableFolder(folder), layout) {}

// For a folder that has already been chosen, as in DefaultTables, which needs the path before it
// knows whether to make an object.
Tables::Tables(TableFolder folder, TableLayout layout)
    : layout_(layout), set_(std::move(folder), layout) {}

std::string Tables::FileOf(TableId table) const {
  return Quoted(set_.Folder().path / std::string(Table(table).file));
}

// Asked with the GIL held, so it tries the lock and does not wait for it. False therefore means
// "not known to be ready": it is also the answer while a load or build holds the lock. The caller
// then goes on to LoadFor, which can wait for the lock on a thread of its own.
bool Tables::ReadyFor(HeuristicKind kind) const {
  std::shared_lock lock(lock_, std::try_to_lock);
  if (!lock.owns_lock() || !set_.Ready(kind)) return false;
  // Being loaded is not enough: a table whose file was replaced since counts as not ready, which
  // leads the next solve to load it again.
  for (TableId id : Heuristic(kind).Tables())
    if (!set_.Unchanged(id)) return false;
  return true;
}

// The caller must hold the lock exclusively, since a solve with a shared hold may be reading the
// tables released here. Tables that are not loaded, or whose file is unchanged, are left alone.
void Tables::ReleaseChanged(std::span<const TableId> ids) {
  for (TableId id : ids)
    if (set_.Loaded(id) && !set_.Unchanged(id)) set_.Release(id);
}

void Tables::WarnOfPrivateCopies() {
  // Only an explicit "shared" is a request that a private copy fails to meet; "auto" leaves the
  // choice open and gets no warning.
  if (warned_ || layout_ != TableLayout::kShared) return;
  std::string copies;
  {
    // The GIL is given up before waiting for the lock, whose holder may need it. As the lock is
    // declared second it is released first, so the GIL is not awaited with the lock held.
    py::gil_scoped_release release;
    std::shared_lock lock(lock_);
    for (const TableInfo& t : kTables) {
      const TableHolding holding = set_.HoldingOf(t.id);
      // Skips tables that are mapped or not loaded, and also those held as kBuilt, which are
      // private without a file having failed to be shared.
      if (!IsPrivateCopy(holding) || holding == TableHolding::kBuilt) continue;
      (copies += copies.empty() ? "" : "; ") += std::string(t.file) + ": ";
      copies += TableHoldingText(holding);
    }
  }
  if (copies.empty()) return;
  // Set before the call, because warn raises when the user turns warnings into errors; later
  // solves then go on without raising again. When there was nothing to report it stays false, so
  // later loads are still looked at.
  warned_ = true;
  // The 2 is the stack level. Compiled code has no Python frame, so level 1 would be the Python
  // function that called the module, and level 2 points at that function's caller.
  py::module_::import("warnings")
      .attr("warn")("tessarion.Tables(layout=\"shared\") holds private copies of tables in " +
                        DescribeFolder() + ", each in this process's own memory: " + copies,
                    py::module_::import("builtins").attr("RuntimeWarning"), 2);
}

std::string Tables::DescribeFolder() const {
  const TableFolder& folder = set_.Folder();
  const std::string path = Quoted(folder.path);
  switch (folder.source) {
    case TableFolderSource::kGiven: return path + " (given)";
    case TableFolderSource::kEnvironment: return path + " (from TESSARION_TABLES)";
    case TableFolderSource::kWorkingFolder:
      return path + " (the working folder, which holds table files)";
    case TableFolderSource::kDataFolder: return path + " (the per-user data folder)";
    case TableFolderSource::kNoHomeFolder:
      return path + " (the working folder, since no home folder is known)";
  }
  // Reached only for a value that is none of the sources above; the path alone is still a usable
  // description.
  return path;
}

std::string Tables::BuildCall(std::string_view set) const {
  const TableFolder& folder = set_.Folder();
  // The folder is spelled out only when the user gave it:
  // "tessarion.Tables('/data/t').build('wd555')". Otherwise the call is
  // "tessarion.Tables().build('wd555')", and the folder rule makes the choice again.
  const std::string given =
      folder.source == TableFolderSource::kGiven ? Quoted(folder.path) : std::string();
  return "tessarion.Tables(" + given + ").build('" + std::string(set) + "')";
}

// Runs on a worker thread without the GIL, so it reports by returning text, and the calling thread
// turns that into an exception or a read-out of -1. Empty text means that all the tables are
// ready.
std::string Tables::LoadFor(HeuristicKind kind) {
  const HeuristicInfo& h = Heuristic(kind);
  std::vector<TableOutcome> outcomes;
  {
    // Releasing and loading share one exclusive hold, so no solve can start between them and find
    // a table gone.
    std::unique_lock lock(lock_);
    ReleaseChanged(h.Tables());
    outcomes = set_.Load(h.Tables());
  }
  std::string missing;
  // Lists just the tables that failed, for example "p15 (missing), p610 (damaged)".
  for (const TableOutcome& o : outcomes) {
    if (o.Ok()) continue;
    if (!missing.empty()) missing += ", ";
    (missing += Table(o.table).file) += " (";
    (missing += TableStateName(o.state)) += ")";
  }
  if (missing.empty()) return {};
  return "the " + std::string(h.name) + " tables are not ready in " + DescribeFolder() + ": " +
         missing + "\nBuild them with: " + BuildCall(h.name);
}

// The spans returned point to the catalogue's ids or to kAllTables, not to anything made here, so
// workers can use them after this returns. A heuristic that reads no tables, such as "manhattan",
// is refused like an unknown name.
std::span<const TableId> TablesOfSet(const std::string& name) {
  if (name == "all") return kAllTables;
  if (const std::optional<HeuristicKind> kind = HeuristicFromName(name))
    if (!Heuristic(*kind).Tables().empty()) return Heuristic(*kind).Tables();
  throw py::value_error("unknown set '" + name + "' (" +
                        NameList(TableSetNames(true, false), " or ") + ")");
}

std::shared_ptr<Tables> DefaultTables() {
  // One object for each folder, kept until the process ends, so that solves without a `tables`
  // argument share what is already loaded. The map has no mutex of its own: callers must hold the
  // GIL.
  static std::map<fs::path, std::shared_ptr<Tables>> made;
  // The rule is applied on each call, so a changed TESSARION_TABLES takes effect at the next
  // solve, with an object of its own.
  TableFolder folder = ChooseTableFolder();
  // Looking up a new path inserts a null pointer, which the next line fills. The lookup has to
  // come before `folder` is moved from.
  std::shared_ptr<Tables>& tables = made[folder.path];
  if (!tables) tables = std::make_shared<Tables>(std::move(folder), TableLayout::kPrivate);
  return tables;
}

// TableFolder and TableOutcome are registered before Tables, because pybind11 writes the
// signatures into the docstrings as methods are defined, and a type not yet registered would
// appear there under its C++ name.
void DefineTables(py::module_& m) {
  py::class_<TableFolder>(m, "TableFolder",
                          "The folder of a Tables object and the step of the folder rule that "
                          "chose it.")
      .def_readonly("path", &TableFolder::path, "The folder, a pathlib.Path.")
      .def_property_readonly(
          "source",
          [](const TableFolder& f) { return std::string(TableFolderSourceName(f.source)); },
          "How it was chosen: \"given\" (Tables(folder)), \"environment\" "
          "(TESSARION_TABLES), \"working folder\" (it holds table files), \"data folder\" "
          "($XDG_DATA_HOME/tessarion) or \"no home folder\" (the working folder, since no "
          "home folder is known).")
      .def("__fspath__", [](const TableFolder& f) { return f.path.string(); })
      .def("__repr__", [](const TableFolder& f) {
        // Shows the absolute path, while `path` and __fspath__ give the folder as it was chosen,
        // which may be relative.
        return "TableFolder(" + Quoted(f.path) + ", '" +
               std::string(TableFolderSourceName(f.source)) + "')";
      });

  // A read-only snapshot: later loads or builds do not change an outcome that Python already
  // holds.
  py::class_<Outcome>(m, "TableOutcome",
                      "What became of a table file, or what it looks like: the words of "
                      "tessarion-cli tables status.")
      .def_readonly("name", &Outcome::name,
                    Docstring("The table's file name: \"{first table}\" ... \"{last table}\"."))
      .def_readonly("state", &Outcome::state,
                    "\"ok\", \"changed\" (status() only), \"missing\", \"damaged\", \"wrong "
                    "size\", \"not a regular file\", "
                    "\"unreadable\", \"out of memory\", \"build failed\" or \"aborted\": the "
                    "words of tessarion-cli tables status.")
      .def_readonly("message", &Outcome::message,
                    "Why the state is not ok, or why a built table was not saved; empty "
                    "otherwise.")
      .def_readonly("file_bytes", &Outcome::fileBytes,
                    "The size of the file, when it is a regular file.")
      .def_readonly("built", &Outcome::built, "The table was generated by this call.")
      .def_readonly("saved", &Outcome::saved, "The table generated by this call was saved.")
      .def_readonly("loaded", &Outcome::loaded, "The table is in memory, ready for solves.")
      .def_readonly("holding", &Outcome::holding,
                    "How the table is held: \"not loaded\", \"mapped\", \"private copy "
                    "(...)\" with the reason, or \"changed (not used)\".")
      .def_property_readonly("ok", &Outcome::Ok, "The state is \"ok\".")
      .def("__repr__", [](const Outcome& o) {
        // Gives, for instance, "TableOutcome(p15: ok, loaded)", with the message after the state
        // when there is one.
        std::string text = "TableOutcome(" + o.name + ": " + o.state;
        if (!o.message.empty()) text += ", " + o.message;
        return text + (o.loaded ? ", loaded)" : ")");
      });

  // Held by shared_ptr because the ownership is shared with the map in DefaultTables and with
  // running solves, which keep the tables alive even if Python drops its last reference meanwhile.
  py::class_<Tables, std::shared_ptr<Tables>>(m, "Tables",
                                              Docstring(R"(Tables(folder=None, layout="private")

The pattern databases of one table folder. Solves that use a heuristic with
tables ({table heuristics}) read them from a Tables object; it loads them
from their files on first use. Tables of different folders live side by side.

With folder None the folder is chosen by the rule of the window and of
tessarion-cli: the folder in the environment variable TESSARION_TABLES;
else the working folder when it already holds a table file; else
$XDG_DATA_HOME/tessarion (by default ~/.local/share/tessarion), made by the
first build.

The files, by the heuristic that reads them:{table files}
A file is used only when it has the table's size and its contents check
against the digest of the finished table.

layout: where loaded tables live.
    "private" (the default): a copy in this process's memory, read from the
        file and checked. Nothing done to the files later can touch it.
    "shared": mapped from the files, so that every process of the machine
        reading the folder shares one copy in the page cache (the 7-8 pair
        loads in a tenth of a second instead of about a second, and costs
        550 MB once rather than per process: for several worker processes
        on one machine). The files are held under a read lease: a program
        that opens one for writing waits until this process has copied the
        checked bytes into its own memory (a fraction of a second), so a
        search never reads other bytes; a file whose bytes then differ stops
        the search with TablesChanged. Sharing needs files that this user
        owns (or the capability CAP_LEASE), on a local file system, that
        nobody holds open for writing; otherwise the table is a private copy
        all the same, and a RuntimeWarning says which and why (holding()).
    "auto": shared where the system maps the files in huge pages, private
        otherwise, as tessarion-cli does for long runs.)"))
      .def(
          py::init([](const std::optional<fs::path>& folder, const std::string& layout) {
            // The names are matched exactly, and another one raises ValueError before a folder is
            // chosen or an object made.
            TableLayout chosen = TableLayout::kPrivate;
            if (layout == "shared")
              chosen = TableLayout::kShared;
            else if (layout == "auto")
              chosen = TableLayout::kAuto;
            else if (layout != "private")
              throw py::value_error("layout must be private, shared or auto, not '" + layout + "'");
            return std::make_shared<Tables>(folder, chosen);
          }),
          py::arg("folder") = py::none(), py::arg("layout") = "private")
      .def_property_readonly(
          "layout",
          [](const Tables& t) {
            switch (t.Layout()) {
              case TableLayout::kShared: return "shared";
              case TableLayout::kAuto: return "auto";
              // Leaves the switch for the return below it, which also gives the function a result
              // for a value outside the three cases.
              case TableLayout::kPrivate: break;
            }
            return "private";
          },
          "The layout asked for: \"private\", \"shared\" or \"auto\".")
      .def_property_readonly(
          "folder", [](const Tables& t) { return t.Set().Folder(); },
          "The folder (.path) and how it was chosen (.source).")
      .def("build", &Build, py::arg("set"), py::arg("progress") = py::none(),
           Docstring(R"(Reads the tables of a set from their files, or builds and saves those
that cannot be read, and keeps them loaded. Returns a TableOutcome for each.

set: {sets}.
progress: None, or a callable called as progress(table, phase, fraction)
    with the table's file name, the step ("reading", "generating",
    "saving") and the share of it done, from 0 to 1.

The 5-5-5 and 6-3-6 sets take seconds; the 7-8 pair about a minute, 550 MB
of disk and 1.6 GB of memory while it is built. A file is written to a
temporary name and renamed into place. Raises ValueError when the folder
cannot be made or written in, RuntimeError when a table could not be built
or read, KeyboardInterrupt on Ctrl-C (nothing half-built is saved).)"))
      .def("load", &Load, py::arg("set"), py::arg("progress") = py::none(),
           R"(Loads the tables of a set from their files where they are not loaded
yet; builds nothing. Returns a TableOutcome for each: ok, or why its file is
not used (missing, damaged, wrong size, ...). The arguments are those of
build().)")
      .def("verify", &Verify, py::arg("set") = "all", py::arg("progress") = py::none(),
           R"(Reads each table file of a set (every table by default) and checks it as
loading does, without keeping it. Returns a TableOutcome for each: ok,
damaged, wrong size, not a regular file, unreadable or missing. The
arguments are those of build(); the phase is "verifying".)")
      .def("status", &Status, py::arg("set") = "all", py::arg("progress") = py::none(),
           R"(What `tessarion-cli tables status` says of the table files of a set (every
table by default), reading and checking each: ok, missing, damaged, wrong
size, not a regular file or unreadable; and whether each table is loaded
and how (TableOutcome.holding). A loaded table whose file changed since it
was loaded is "changed": load() or the next solve reads the file again.
progress as for build(); the phase is "verifying".)")
      .def(
          "holding",
          [](Tables& t) {
            py::dict held;
            // Goes through the whole catalogue, so tables that are not loaded have an entry too.
            for (const TableInfo& info : kTables)
              held[py::str(std::string(info.file))] =
                  std::string(TableHoldingText(t.Set().HoldingOf(info.id)));
            return held;
          },
          R"doc(How each table is held now, by its file name: "not loaded", "mapped"
(shared with every process that maps the file), "private copy (...)" with
the reason, or "changed (not used)".)doc")
      .def("__repr__", [](const Tables& t) {
        return "tessarion.Tables(" + Quoted(t.Set().Folder().path) + ")";
      });
}

}  // namespace tessarion::python
