// The engine's entry points for the page's worker (worker.js), compiled to
// WebAssembly by emscripten together with the engine's own sources, through
// the public headers only. Results are JavaScript objects made with embind's
// val; the engine's events go to the functions that the worker sets on the
// module (onLog, onDepth, onIteration, onTableWork, onPump).
//
// A solve or a table build runs to its end inside one call. Built with
// threads (where the page is cross-origin isolated), the search and the
// builder take helper threads from emscripten's pool; every event still
// comes from the worker's own thread, and the worker's onPump, called every
// million nodes and every few milliseconds of table work, tells the work when
// the page has asked to stop.
#include <emscripten/bind.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/table_entries.h"
#include "tessarion/tessarion.h"
#include "values.h"

namespace tessarion::web {
namespace {

// The table folder is in the module's memory file system; the worker puts a
// stored table's bytes there to be loaded, one table at a time, and removes
// the file once the table is in memory. Built tables are not saved there:
// the worker keeps them in the browser's storage from the engine's memory.
constexpr const char* kTableFolder = "/tables";

TableSet& Tables() {
  static TableSet tables{std::filesystem::path(kTableFolder), TableLayout::kPrivate};
  return tables;
}

// The worker's function `name`, when it has set one.
std::optional<val> Handler(const char* name) {
  val handler = val::module_property(name);
  if (handler.isUndefined() || handler.isNull()) return std::nullopt;
  return handler;
}

// The engine's events, passed on to the worker; a pump that the worker
// answers with true sets the abort flag of the work in progress.
class WebEvents final : public EventSink {
 public:
  explicit WebEvents(std::atomic<bool>& abort) : abort_(abort) {}

  void Log(std::string_view line) override {
    if (const auto handler = Handler("onLog")) (*handler)(std::string(line));
  }
  void IterationStarted(int bound) override {
    if (const auto handler = Handler("onDepth")) (*handler)(bound);
  }
  void IterationFinished(int bound, std::uint64_t nodes) override {
    if (const auto handler = Handler("onIteration")) (*handler)(bound, double(nodes));
  }
  void TableWork(const TableProgress& progress) override {
    if (const auto handler = Handler("onTableWork"))
      (*handler)(std::string(Table(progress.table).file),
                 std::string(TablePhaseName(progress.phase)), progress.fraction);
  }
  void Pump() override {
    if (const auto handler = Handler("onPump"); handler && (*handler)().as<bool>())
      abort_.store(true);
  }

 private:
  std::atomic<bool>& abort_;
};

std::optional<HeuristicKind> KindOf(int heuristic) {
  const auto kind = static_cast<HeuristicKind>(heuristic);
  if (!IsHeuristicKind(kind)) return std::nullopt;
  return kind;
}

val TableValue(const TableInfo& table) {
  val result = val::object();
  result.set("file", std::string(table.file));
  result.set("bytes", double(table.bytes));
  return result;
}

// Run once before anything else: makes the table folder.
void Start() {
  const std::string why = Tables().PrepareFolder();
  if (!why.empty())
    if (const auto handler = Handler("onLog")) (*handler)("table folder: " + why);
}

// {version, heuristics: [{name, label, tables: [{file, bytes}]}], tables}:
// the catalogue, for the page's lists.
val Catalogue() {
  val heuristics = val::array();
  for (const HeuristicInfo& h : kHeuristics) {
    val tables = val::array();
    for (const TableId id : h.Tables()) tables.call<void>("push", TableValue(Table(id)));
    val info = val::object();
    info.set("name", std::string(h.name));
    info.set("label", std::string(h.title));
    info.set("tables", tables);
    heuristics.call<void>("push", info);
  }
  val tables = val::array();
  for (const TableInfo& t : kTables) tables.call<void>("push", TableValue(t));
  val result = val::object();
  result.set("version", std::string(Version()));
  result.set("heuristics", heuristics);
  result.set("tables", tables);
  return result;
}

// {readouts: [one number per heuristic], solvable}: each heuristic's lower
// bound for the position, -1 where its tables are not loaded; or {error}.
val Readouts(const std::string& position, int goal) {
  const ParsedPosition parsed = ParsePosition(position);
  const std::optional<GoalOrientation> g = GoalOf(goal);
  if (!parsed.board) return ErrorValue(parsed.error);
  if (!g) return ErrorValue("no such goal");
  std::vector<int> values;
  for (const HeuristicInfo& h : kHeuristics)
    values.push_back(Readout(h.kind, *parsed.board, *g, Tables()));
  val result = val::object();
  result.set("readouts", NumberArray(values));
  result.set("solvable", IsSolvable(*parsed.board, *g));
  return result;
}

// {file, state, built, message}: what became of a table.
val OutcomeValue(const TableOutcome& o) {
  val outcome = val::object();
  outcome.set("file", std::string(Table(o.table).file));
  outcome.set("state", std::string(TableStateName(o.state)));
  outcome.set("built", o.built);
  outcome.set("message", o.message);
  return outcome;
}

std::optional<TableId> TableOf(int table) {
  if (table < 0 || table >= int(kTables.size())) return std::nullopt;
  return kTables[std::size_t(table)].id;
}

// {file, state, built, message}: loads table `table` (its index in the
// catalogue) from its file in the table folder, checked; or {error}.
val LoadTable(int table) {
  const std::optional<TableId> id = TableOf(table);
  if (!id) return ErrorValue("no such table");
  std::atomic<bool> abort{false};
  WebEvents events(abort);
  return OutcomeValue(Tables().Load(*id, events, &abort));
}

// {tables: [{file, state, built, message}]}: the heuristic's tables, those
// not loaded yet loaded from the table folder or built. A built table stays
// in memory only, where the worker takes its bytes to keep them in the
// browser's storage (TablePiece): a file would be a copy of it. Or
// {error}.
val PrepareTables(int heuristic) {
  const std::optional<HeuristicKind> kind = KindOf(heuristic);
  if (!kind) return ErrorValue("no such heuristic");
  std::atomic<bool> abort{false};
  WebEvents events(abort);
  val tables = val::array();
  for (const TableOutcome& o :
       Tables().Build(Heuristic(*kind).Tables(), events, &abort, TableSaving::kNone))
    tables.call<void>("push", OutcomeValue(o));
  val result = val::object();
  result.set("tables", tables);
  return result;
}

// A view of `length` bytes of table `table` from `offset` on, in the
// engine's memory (TableEntries), for the worker to copy into the browser's
// storage; valid until the module's memory grows or the table is released.
// Undefined where the table has no memory there.
val TablePiece(int table, double offset, double length) {
  const std::optional<TableId> id = TableOf(table);
  if (!id) return val::undefined();
  const std::int8_t* entries = TableEntries(Tables(), *id);
  const double bytes = double(Table(*id).bytes);
  if (entries == nullptr || !(offset >= 0 && length >= 0 && offset + length <= bytes))
    return val::undefined();
  const auto* begin = reinterpret_cast<const std::uint8_t*>(entries) + std::size_t(offset);
  return val(emscripten::typed_memory_view(std::size_t(length), begin));
}

// [one boolean per table]: the tables loaded now, in catalogue order.
val Loaded() {
  val loaded = val::array();
  for (const TableInfo& t : kTables) loaded.call<void>("push", Tables().Loaded(t.id));
  return loaded;
}

// Solves the position on at most `threads` threads (0: every core):
// {outcome, length, solutions: [[tiles]], blankMoves: ["ULDR"], nodes,
// expanded, milliseconds, nanoseconds}; or {error} for a position, goal or heuristic
// it cannot take.
val SolvePosition(const std::string& position, int goal, int heuristic, bool allSolutions,
                  int threads) {
  const ParsedPosition parsed = ParsePosition(position);
  const std::optional<GoalOrientation> g = GoalOf(goal);
  const std::optional<HeuristicKind> kind = KindOf(heuristic);
  if (!parsed.board) return ErrorValue(parsed.error);
  if (!g) return ErrorValue("no such goal");
  if (!kind) return ErrorValue("no such heuristic");
  if (!Tables().Ready(*kind)) return ErrorValue("the tables of this heuristic are not loaded");
  SolveControl control;
  control.solutions.store(allSolutions ? SolutionMode::kAll : SolutionMode::kOne);
  SolveRequest request;
  request.board = *parsed.board;
  request.goal = *g;
  request.heuristic = *kind;
  request.threads = threads;
  request.control = &control;
  WebEvents events(control.abort);
  SolveResult result;
  try {
    result = Solve(request, Tables(), events);
  } catch (const std::exception& e) {
    return ErrorValue(e.what());
  }
  val solutions = val::array();
  val blankMoves = val::array();
  for (const std::vector<int>& tiles : result.solutions) {
    solutions.call<void>("push", NumberArray(tiles));
    blankMoves.call<void>("push", BlankMovesText(request.board, tiles));
  }
  val answer = val::object();
  answer.set("outcome", std::string(OutcomeName(result.outcome)));
  answer.set("length", result.length);
  answer.set("solutions", solutions);
  answer.set("blankMoves", blankMoves);
  answer.set("nodes", double(result.nodes));
  answer.set("expanded", double(result.expanded));
  answer.set("milliseconds", double(result.Milliseconds()));
  answer.set("nanoseconds", double(result.nanoseconds));
  return answer;
}

}  // namespace

EMSCRIPTEN_BINDINGS(tessarion_engine) {
  emscripten::function("start", &Start);
  emscripten::function("catalogue", &Catalogue);
  emscripten::function("readouts", &Readouts);
  emscripten::function("loadTable", &LoadTable);
  emscripten::function("prepareTables", &PrepareTables);
  emscripten::function("tablePiece", &TablePiece);
  emscripten::function("loaded", &Loaded);
  emscripten::function("solve", &SolvePosition);
}

}  // namespace tessarion::web
