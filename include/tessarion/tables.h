// The pattern databases of a table folder: finding the folder, loading,
// building, verifying and inspecting the table files, with an outcome for
// every table.
//
// A table file is the table's raw bytes in rank order, no header, named as
// in kTables. It is used only when it is a regular file of exactly the
// table's size whose contents check: every entry within the group's range
// and the digest of the whole file that of the finished table, which is
// known in advance. Builds write a temporary file in the same folder and
// rename it into place, so that a reader never sees half a table.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/catalogue.h"
#include "tessarion/events.h"

namespace tessarion {

// The step of the folder rule that chose a table folder.
enum class TableFolderSource : std::uint8_t {
  kGiven,          // given by the caller (the tool's --tables)
  kEnvironment,    // the environment variable TESSARION_TABLES
  kWorkingFolder,  // the working folder, which already holds a table file
  kDataFolder,     // $XDG_DATA_HOME/tessarion or ~/.local/share/tessarion
  kNoHomeFolder,   // the working folder, since no home folder is known
};

struct TableFolder {
  std::filesystem::path path;
  TableFolderSource source = TableFolderSource::kGiven;
};

// "given", "environment", "working folder", "data folder", "no home folder".
std::string_view TableFolderSourceName(TableFolderSource source);

// The folder of the table files, the same rule for the window, the tool and
// the library: `given` when there is one; otherwise the folder in the
// environment variable TESSARION_TABLES; otherwise the working folder when
// it already holds one of the eight table files (as folders of earlier
// versions do); otherwise the user's data folder, $XDG_DATA_HOME/tessarion
// or ~/.local/share/tessarion, which the first save creates (the working
// folder when no home folder is known).
TableFolder ChooseTableFolder(const std::optional<std::filesystem::path>& given = {});

// What became of a table, or what its file looks like.
enum class TableState : std::uint8_t {
  kOk,           // loaded, built, or (inspecting and verifying) a usable file
  kMissing,      // no file
  kDamaged,      // a file of the right size whose contents do not check
  kWrongSize,    // a regular file of another size
  kNotRegular,   // a folder, a device, a pipe ... in the file's place
  kUnreadable,   // a file that cannot be opened or read to its end
  kOutOfMemory,  // no memory for the table or for its build
  kBuildFailed,  // a build that did not check; nothing was saved
  kAborted,      // the abort flag stopped the work
};

// "ok", "missing", "damaged", "wrong size", "not a regular file",
// "unreadable", "out of memory", "build failed", "aborted": the words of
// every message of the programs.
std::string_view TableStateName(TableState state);

struct TableOutcome {
  TableId table = TableId::k1to5;
  TableState state = TableState::kMissing;
  // The file's size in bytes, when it is a regular file.
  std::uintmax_t fileBytes = 0;
  // Build: the table was generated in this call, and saved to its file.
  bool built = false;
  bool saved = false;
  // Why the state is not ok, or why a built table was not saved, for the
  // user: "has the wrong size (5 bytes instead of 524160)", "No space left
  // on device", ... Empty otherwise.
  std::string message;

  bool Ok() const { return state == TableState::kOk; }
};

// What a build does with a table it generated (TableSet::Build).
enum class TableSaving : std::uint8_t {
  kToFile,  // saves it to its file in the set's folder
  // Keeps it in memory only, for a caller that keeps tables elsewhere and
  // takes their bytes from TableEntries (tessarion/table_entries.h): no
  // file is written and no memory goes to one.
  kNone,
};

// The memory that building a table takes besides the table itself, on this
// machine (it grows with the number of cores).
std::size_t BuildWorkBytes(TableId table);

// A temporary file that an interrupted save left in a table folder
// ("p815.<pid>.tmp"), with its size.
struct LeftoverFile {
  std::filesystem::path path;
  std::uintmax_t bytes = 0;
};

// Where a loaded table lives.
enum class TableLayout : std::uint8_t {
  // Mapped from its file, read-only: every process that reads the file
  // shares one copy of it in the system's page cache, and loading costs
  // only the check of its contents.
  kShared,
  // Copied into memory of this process (in huge pages where the system
  // gives them).
  kPrivate,
  // Shared where the system maps nine tenths of the file or more in huge
  // pages (the searches read the tables at random, and small pages make
  // them slower), private otherwise: for long runs. A file that the page
  // cache holds in small pieces (just written, or read by a program that did
  // not map it) is first read again in huge pages where the system can, so
  // that this run and later ones share it.
  kAuto,
};

// How a loaded table is held, and why (TableSet::HoldingOf).
enum class TableHolding : std::uint8_t {
  kNotLoaded,
  // Mapped from its file (TableLayout::kShared), under a read lease: a
  // program that opens the file for writing waits until this set has put a
  // copy of the checked bytes in the mapping's place (kCopiedForWriter).
  kMapped,
  // A private copy (TableLayout::kPrivate) ...
  kAskedPrivate,      // ... as the layout asked
  kSmallPages,        // ... since the system maps the file in small pages (kAuto)
  kOpenForWriting,    // ... since another program had the file open for writing
  kNoLease,           // ... since the system does not tell this program of writers:
                      //     another user's file, or leases turned off
  kFileSystem,        // ... since on this file system a file can change without
                      //     this system seeing a writer (network, FUSE, overlay)
  kChangedWhileRead,  // ... since the file changed while it was checked
  kCopiedForWriter,   // ... made in the mapping's place when another program
                      //     opened the file for writing
  kBuilt,             // ... generated by a build
  // The file's bytes are no longer the ones checked, and this set had no
  // copy of them (TableSet::Unchanged is false): not used for results.
  kChanged,
};

// "not loaded", "mapped", "private copy (asked for)", ...: the words of the
// programs' messages.
std::string_view TableHoldingText(TableHolding holding);
// Whether the holding is a private copy of the table.
constexpr bool IsPrivateCopy(TableHolding holding) {
  return holding != TableHolding::kNotLoaded && holding != TableHolding::kMapped &&
         holding != TableHolding::kChanged;
}

// A mapped table file cut short in place (a copy over it) while a search
// reads it raises SIGBUS at the next read there, and the process cannot go
// on. Installs a handler for it that writes `message` (a string that lives
// as long as the process) to standard error and ends the process with
// status 1 instead of a crash. For programs; the library never takes a
// process-wide signal from its host.
void EndWithMessageOnCutTableFile(const char* message);

// The tables of one folder. Several sets may live in one process, each with
// a folder of its own.
//
// A mapped table is held under a read lease. While the set holds one, it
// keeps a thread of its own that looks at the mapped files every 50 ms: a
// program that opens one for writing waits in its open until the set has
// copied the checked bytes into its own memory, in the mapping's place, at
// most about a second. From then on the set compares the file with its copy
// whenever the file's identity moves; different bytes are a change
// (Unchanged false). A table file cut short or changed while this process
// was stopped for longer than the system's lease-break time (45 s by
// default) is a change as well.
//
// Threads: the const members (Ready, Loaded, Unchanged, LayoutOf,
// HoldingOf, Verify, Inspect, Folder, PrepareFolder, Leftovers,
// RemoveLeftovers) and any number
// of solves may run on one set at once, from any threads. The members that
// change the set (Load, Build, Release, SetFolder) may not run beside any
// other use of the same set: a program that shares a set between threads
// while it loads guards the set with a reader-writer lock, solves and const
// members shared, changes alone (as the Python module does). The set takes
// no lock of its own, so that an event sink may use it from inside a load
// or a solve, on the same thread (the window's pump does).
class TableSet {
 public:
  explicit TableSet(TableFolder folder, TableLayout layout = TableLayout::kAuto);
  // A folder given by the caller.
  explicit TableSet(const std::filesystem::path& folder, TableLayout layout = TableLayout::kAuto);
  ~TableSet();
  TableSet(const TableSet&) = delete;
  TableSet& operator=(const TableSet&) = delete;

  const TableFolder& Folder() const;
  // The folder of the files from now on; the tables loaded stay as they are.
  void SetFolder(TableFolder folder);

  // Loads the tables from their files where they are not loaded yet;
  // nothing is built. Log lines: "reading from file pNN", " done", or why a
  // file is not used.
  // `abort`, when set, stops the reading (outcome aborted, the table not
  // loaded).
  TableOutcome Load(TableId table, EventSink& events = NoEvents(),
                    const std::atomic<bool>* abort = nullptr);
  std::vector<TableOutcome> Load(std::span<const TableId> tables, EventSink& events = NoEvents(),
                                 const std::atomic<bool>* abort = nullptr);

  // Loads each table, or builds it and saves it to its file when its file
  // cannot be used. Log lines: those of Load, then "generating table pNN",
  // one "depth: d   count:  c" line per level, "saving file pNN" and
  // "done ". A table that cannot be saved stays loaded (saved false). When
  // one of the 7-8 pair fails, the other is not built. `abort`, when set,
  // stops a build (outcome aborted, nothing saved). With `saving` kNone a
  // built table is not saved (saved false, no message, no saving lines).
  std::vector<TableOutcome> Build(std::span<const TableId> tables, EventSink& events = NoEvents(),
                                  const std::atomic<bool>* abort = nullptr,
                                  TableSaving saving = TableSaving::kToFile);

  // Reads a table file and checks it as loading does, without keeping it;
  // `abort` as for Load.
  TableOutcome Verify(TableId table, EventSink& events = NoEvents(),
                      const std::atomic<bool>* abort = nullptr) const;
  // What the file looks like without reading it: ok (a regular file of the
  // right size), missing, wrong size, not a regular file or unreadable.
  TableOutcome Inspect(TableId table) const;

  // Whether the table is loaded (its first entry is not 0).
  bool Loaded(TableId table) const;
  // Whether the table's bytes are still the ones that were checked, for the
  // whole time since (always true for a private copy). A mapped table: one
  // call to the system while its lease is held; when a writer waits for the
  // lease, the checked bytes are first copied into the mapping's place (0.1
  // to 0.5 s for the 7-8 pair) and the writer let go. After such a copy,
  // one fstat while the file's identity (device, inode, size, modification
  // and change times) is as last seen, else a comparison of the file with
  // the copy: renaming, linking, chmod or touch cost that once and change
  // nothing. False once the file's bytes differ from the copy, or changed
  // while the lease was taken away (the process was stopped past the
  // lease-break time); it stays false. A solve asks before it reports a
  // result and at its pump ticks, and stops when this is false. Safe from
  // several threads.
  bool Unchanged(TableId table) const;
  // How the table is held now; kAuto while it is not loaded.
  TableLayout LayoutOf(TableId table) const;
  // How the table is held and why: mapped, a private copy and why, or
  // changed (see TableHolding); kNotLoaded while it is not loaded. An
  // atomic read, for loops that poll.
  TableHolding HoldingOf(TableId table) const;
  // Whether every table of the heuristic is loaded (true for those without
  // tables).
  bool Ready(HeuristicKind kind) const;
  // Forgets the table and frees its memory.
  void Release(TableId table);

  // Creates the folder when it is missing and tells whether files can be
  // saved there: empty when they can, otherwise why not.
  std::string PrepareFolder() const;
  // Temporary files of saves that have ended without finishing, and their
  // removal (returns those removed).
  std::vector<LeftoverFile> Leftovers() const;
  std::vector<LeftoverFile> RemoveLeftovers() const;

 private:
  // The raw memory of the tables (tessarion/table_entries.h).
  friend const std::int8_t* TableEntries(const TableSet& tables, TableId table);
  friend void ReserveTableEntries(TableSet& tables, TableId table);
  const std::int8_t* Entries(TableId table) const;
  void Reserve(TableId table);
  TableOutcome MapInto(TableId table, EventSink& events, const std::atomic<bool>* abort);
  void WatchMappedFiles();

  struct Slots;
  TableFolder folder_;
  TableLayout layout_;
  std::unique_ptr<Slots> slots_;
};

}  // namespace tessarion
