// The engine's entry points for the page (web/), compiled to WebAssembly by
// emscripten together with the engine's own sources. The page's worker
// (worker.js) calls these C functions; they take positions as text, return
// their results as JSON (in a buffer that the next call reuses) and send the
// engine's events to the functions that the worker sets on the module
// (onLog, onDepth, onIteration, onTableWork, onPump).
//
// There is one thread here: a solve or a table build runs to its end inside
// one call, and the worker's onPump, called every million nodes and every
// few milliseconds of table work, tells it when the page has asked to stop.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessarion/tessarion.h"

using namespace tessarion;

// The module's calls into the worker; each does nothing when the worker has
// not set its function.
EM_JS(int, WebPump, (), { return Module["onPump"] ? Module["onPump"]() : 0; });
EM_JS(void, WebLog, (const char* line), {
  if (Module["onLog"]) Module["onLog"](UTF8ToString(line));
});
EM_JS(void, WebDepth, (int depth), {
  if (Module["onDepth"]) Module["onDepth"](depth);
});
EM_JS(void, WebIteration, (int bound, double nodes), {
  if (Module["onIteration"]) Module["onIteration"](bound, nodes);
});
EM_JS(void, WebTableWork, (int table, int phase, double fraction), {
  if (Module["onTableWork"]) Module["onTableWork"](table, phase, fraction);
});

namespace {

// The tables live in the module's memory file system, in one folder; the
// worker puts a stored table's bytes there before it is loaded, and takes a
// built table's file from there to keep it in the browser's storage.
constexpr const char* kTableFolder = "/tables";

TableSet& Tables() {
  static TableSet tables{std::filesystem::path(kTableFolder), TableLayout::kPrivate};
  return tables;
}

// The engine's events, passed on to the worker; a pump that the worker
// answers with 1 sets the abort flag of the work in progress.
class WebEvents final : public EventSink {
 public:
  explicit WebEvents(std::atomic<bool>& abort) : abort_(abort) {}

  void Log(std::string_view line) override { WebLog(std::string(line).c_str()); }
  void IterationStarted(int bound) override { WebDepth(bound); }
  void IterationFinished(int bound, std::uint64_t nodes) override {
    WebIteration(bound, double(nodes));
  }
  void TableWork(const TableProgress& progress) override {
    WebTableWork(static_cast<int>(progress.table), static_cast<int>(progress.phase),
                 progress.fraction);
  }
  void Pump() override {
    if (WebPump() != 0) abort_.store(true);
  }

 private:
  std::atomic<bool>& abort_;
};

// JSON made by hand: numbers, strings, lists of numbers.
class Json {
 public:
  Json& Raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  Json& Key(std::string_view key) {
    if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_ += ',';
    String(key);
    out_ += ':';
    return *this;
  }
  Json& String(std::string_view text) {
    out_ += '"';
    for (const char c : text) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
        out_ += escaped;
      } else {
        out_ += c;
      }
    }
    out_ += '"';
    return *this;
  }
  Json& Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    out_ += text;
    return *this;
  }
  Json& Bool(bool value) { return Raw(value ? "true" : "false"); }
  template <typename List>
  Json& Numbers(const List& list) {
    out_ += '[';
    bool first = true;
    for (const auto value : list) {
      if (!first) out_ += ',';
      first = false;
      Number(double(value));
    }
    out_ += ']';
    return *this;
  }
  Json& Board(const tessarion::Board& board) {
    std::vector<int> cells(std::begin(board.cells), std::end(board.cells));
    return Numbers(cells);
  }
  const char* Finish() {
    static std::string result;
    result = std::move(out_);
    out_.clear();
    return result.c_str();
  }

 private:
  std::string out_;
};

const char* Error(std::string_view message) {
  Json json;
  return json.Raw("{").Key("error").String(message).Raw("}").Finish();
}

std::optional<HeuristicKind> KindOf(int heuristic) {
  const auto kind = static_cast<HeuristicKind>(heuristic);
  if (!IsHeuristicKind(kind)) return std::nullopt;
  return kind;
}

std::optional<GoalOrientation> GoalOf(int goal) {
  if (goal != 0 && goal != 1) return std::nullopt;
  return static_cast<GoalOrientation>(goal);
}

// The blank's moves of a solution, "ULDR...", played from `board`.
std::string BlankMoves(Board board, const std::vector<int>& tiles) {
  std::string letters;
  for (const int tile : tiles) {
    const std::optional<BlankMove> move = BlankMoveOf(board, tile);
    if (!move) break;
    letters += BlankMoveLetter(*move);
    SlideTile(board, tile);
  }
  return letters;
}

}  // namespace

extern "C" {

// Run once before anything else (searches and builds run on one thread in
// the page by themselves).
EMSCRIPTEN_KEEPALIVE void tessarion_start() {
  std::string why = Tables().PrepareFolder();
  if (!why.empty()) WebLog(("table folder: " + why).c_str());
}

// {"version","heuristics":[{"name","label","tables":[{"file","bytes"}]}]}:
// the catalogue, for the page's lists.
EMSCRIPTEN_KEEPALIVE const char* tessarion_catalogue() {
  Json json;
  json.Raw("{").Key("version").String(Version()).Key("heuristics").Raw("[");
  for (const HeuristicInfo& h : kHeuristics) {
    json.Raw(h.kind == kHeuristics[0].kind ? "{" : ",{");
    json.Key("name").String(h.name).Key("label").String(h.title).Key("tables").Raw("[");
    for (const TableId id : h.Tables()) {
      json.Raw(id == h.Tables()[0] ? "{" : ",{");
      json.Key("file").String(Table(id).file).Key("bytes").Number(double(Table(id).bytes));
      json.Raw("}");
    }
    json.Raw("]}");
  }
  json.Raw("]").Key("tables").Raw("[");
  for (const TableInfo& t : kTables) {
    json.Raw(t.id == kTables[0].id ? "{" : ",{");
    json.Key("file").String(t.file).Key("bytes").Number(double(t.bytes)).Raw("}");
  }
  return json.Raw("]}").Finish();
}

// {"board":[16 numbers]} or {"error":"..."}: the tool's reading of a
// position.
EMSCRIPTEN_KEEPALIVE const char* tessarion_parse(const char* text) {
  const ParsedPosition parsed = ParsePosition(text);
  if (!parsed.board) return Error(parsed.error);
  Json json;
  return json.Raw("{").Key("board").Board(*parsed.board).Raw("}").Finish();
}

// {"board":[...]}: a random position that reaches the goal, the first of the
// generator with this seed.
EMSCRIPTEN_KEEPALIVE const char* tessarion_random(int goal, unsigned seed) {
  const std::optional<GoalOrientation> g = GoalOf(goal);
  if (!g) return Error("no such goal");
  PositionGenerator generator(seed, *g);
  Json json;
  return json.Raw("{").Key("board").Board(generator.Next()).Raw("}").Finish();
}

// {"readouts":[a number per heuristic],"solvable":bool}: each heuristic's lower bound
// for the position, -1 where its tables are not loaded.
EMSCRIPTEN_KEEPALIVE const char* tessarion_readouts(const char* position, int goal) {
  const ParsedPosition parsed = ParsePosition(position);
  const std::optional<GoalOrientation> g = GoalOf(goal);
  if (!parsed.board) return Error(parsed.error);
  if (!g) return Error("no such goal");
  std::vector<int> values;
  for (const HeuristicInfo& h : kHeuristics)
    values.push_back(Readout(h.kind, *parsed.board, *g, Tables()));
  Json json;
  return json.Raw("{")
      .Key("readouts")
      .Numbers(values)
      .Key("solvable")
      .Bool(IsSolvable(*parsed.board, *g))
      .Raw("}")
      .Finish();
}

// {"tables":[{"file","state","built","saved","message"}...]}: loads the
// heuristic's tables from the table folder, or builds them where a file is
// missing or does not check; a built table is saved there.
EMSCRIPTEN_KEEPALIVE const char* tessarion_tables(int heuristic) {
  const std::optional<HeuristicKind> kind = KindOf(heuristic);
  if (!kind) return Error("no such heuristic");
  std::atomic<bool> abort{false};
  WebEvents events(abort);
  const std::vector<TableOutcome> outcomes =
      Tables().Build(Heuristic(*kind).Tables(), events, &abort);
  Json json;
  json.Raw("{").Key("tables").Raw("[");
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const TableOutcome& o = outcomes[i];
    json.Raw(i ? ",{" : "{")
        .Key("file")
        .String(Table(o.table).file)
        .Key("state")
        .String(TableStateName(o.state))
        .Key("built")
        .Bool(o.built)
        .Key("saved")
        .Bool(o.saved)
        .Key("message")
        .String(o.message)
        .Raw("}");
  }
  return json.Raw("]}").Finish();
}

// {"loaded":[eight booleans]}: the tables loaded now, in catalogue order.
EMSCRIPTEN_KEEPALIVE const char* tessarion_loaded() {
  std::vector<int> loaded;
  for (const TableInfo& t : kTables) loaded.push_back(Tables().Loaded(t.id) ? 1 : 0);
  Json json;
  return json.Raw("{").Key("loaded").Numbers(loaded).Raw("}").Finish();
}

// Solves the position: {"outcome","length","solutions":[[tiles]...],
// "blankMoves":["ULDR"...],"nodes","milliseconds","nanoseconds"}, or
// {"error":"..."} for a position, goal or heuristic it cannot take.
EMSCRIPTEN_KEEPALIVE const char* tessarion_solve(const char* position, int goal, int heuristic,
                                                 int allSolutions) {
  const ParsedPosition parsed = ParsePosition(position);
  const std::optional<GoalOrientation> g = GoalOf(goal);
  const std::optional<HeuristicKind> kind = KindOf(heuristic);
  if (!parsed.board) return Error(parsed.error);
  if (!g) return Error("no such goal");
  if (!kind) return Error("no such heuristic");
  if (!Tables().Ready(*kind)) return Error("the tables of this heuristic are not loaded");
  SolveControl control;
  control.solutions.store(allSolutions ? SolutionMode::kAll : SolutionMode::kOne);
  SolveRequest request;
  request.board = *parsed.board;
  request.goal = *g;
  request.heuristic = *kind;
  request.threads = 1;
  request.control = &control;
  WebEvents events(control.abort);
  SolveResult result;
  try {
    result = Solve(request, Tables(), events);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
  Json json;
  json.Raw("{").Key("outcome").String(OutcomeName(result.outcome));
  json.Key("length").Number(result.length).Key("solutions").Raw("[");
  for (std::size_t i = 0; i < result.solutions.size(); ++i) {
    if (i) json.Raw(",");
    json.Numbers(result.solutions[i]);
  }
  json.Raw("]").Key("blankMoves").Raw("[");
  for (std::size_t i = 0; i < result.solutions.size(); ++i) {
    if (i) json.Raw(",");
    json.String(BlankMoves(request.board, result.solutions[i]));
  }
  return json.Raw("]")
      .Key("nodes")
      .Number(double(result.nodes))
      .Key("milliseconds")
      .Number(double(result.Milliseconds()))
      .Key("nanoseconds")
      .Number(double(result.nanoseconds))
      .Raw("}")
      .Finish();
}

}  // extern "C"
