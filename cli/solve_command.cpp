/*
 * Solves one position or a stream of them and writes the results as log lines, short lines or
 * JSON. SolveCommand settles the options, the input and the tables in that order, then takes one
 * of two ways: RunBatch for a stream with several jobs, or a single Job that SolveOne drives
 * position by position. Both ways put BeginSolve before the search and EndSolve after it, which
 * keeps their output alike. A table that changed during a search surfaces as a BatchEnd exception,
 * while an interrupt on the single-job way comes back as a false from SolveOne.
 */
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "batch.h"
#include "commands.h"
#include "interrupt.h"
#include "job.h"
#include "move_text.h"
#include "options.h"
#include "output.h"
#include "position_input.h"
#include "stream_events.h"
#include "table_setup.h"
#include "tessarion/tessarion.h"

namespace tessarion::cli {

const CommandHelp kSolveHelp = {
    "solve", "tessarion-cli solve [OPTIONS] [POSITION | FILE | -]",
    "Usage: tessarion-cli solve [--goal lower-right|upper-left]\n"
    "                           [--heuristic {heuristics}]\n"
    "                           [--all] [--format log|line|json | --json] [--moves]\n"
    "                           [--tables DIR] [--threads N] [--jobs N] [--verbose]\n"
    "                           [POSITION | FILE | -]\n"
    "\n"
    "Solves POSITION optimally, or each position of FILE or of standard input\n"
    "(\"-\" or nothing) in turn: a line of 16 numbers, or a grid of four lines of\n"
    "four; the blank is 0, 16 or _. Blank lines and lines starting with # are\n"
    "skipped.\n"
    "\n"
    "  --goal G        lower-right (default) or upper-left: where the blank ends\n"
    "  --heuristic H   the lower bound of the search (default wd)\n"
    "  --all           report every optimal solution, not just the first\n"
    "  --format F      log (default): the window's log lines and a summary;\n"
    "                  line: one line per solution, \"LINE: N moves: TILES\" in a\n"
    "                  batch (\"LINE: unsolvable\", \"LINE: error: ...\");\n"
    "                  json: one JSON object per position; in a batch each starts\n"
    "                  with its \"line\", and a bad line gives\n"
    "                  {\"line\":N,\"error\":\"...\"}\n"
    "  --json          the same as --format json\n"
    "  --moves         the solutions also as the moves of the blank, U, D, L and R\n"
    "                  (the way the blank goes): in place of the tiles in lines, as\n"
    "                  \"blank_moves\" in JSON, a line \"blank moves: ...\" in the log\n"
    "  --tables DIR    folder of the pattern-database files (see 'tessarion-cli\n"
    "                  help tables')\n"
    "  --threads N     threads that share a long search, 1 to 64 (default: one per\n"
    "                  core); the results are the same for every N\n"
    "  --jobs N        positions of a batch solved side by side, 1 to 256 (default:\n"
    "                  one per core); the results come in input order, each the\n"
    "                  same as with one job\n"
    "  --verbose       say on standard error how each table of the heuristic is\n"
    "                  held: mapped (shared with every process that maps its file)\n"
    "                  or a private copy, and why\n"
    "\n"
    "The line of a grid is its first line. A progress line shows on standard\n"
    "error during a long batch when it is a terminal.\n"
    "\n"
    "Exit status: 0 when every position was solved or found unsolvable, 1 when\n"
    "the tables of the heuristic are not ready or the input or output failed, 2\n"
    "when a position or an option was bad, 128 + the signal number (130 for\n"
    "Ctrl-C) when interrupted.\n"};

namespace {

// The options in the form the solving and writing functions share; those take it by const
// reference, so it stays fixed once SolveCommand has filled it. The format stays kLog when neither
// --format nor --json is given.
struct SolveSettings {
  GoalOrientation goal = GoalOrientation::kLowerRight;
  int threads = 0;
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  bool all = false;
  OutputFormat format = OutputFormat::kLog;
  bool blankMoves = false;
};

void WriteIntArray(std::ostream& out, const std::vector<int>& values) {
  out << '[';
  for (std::size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
  out << ']';
}

// "15 14 13" or, in the blank's moves, "DRRU".
std::string MovesText(const Board& board, const std::vector<int>& tiles, bool blankMoves) {
  // The tiles alone do not tell a direction: that depends on where the blank stands, so the
  // starting board is needed too.
  if (blankMoves) return BlankMovesText(board, tiles);
  std::string text;
  // The separator is chosen while the text is still as it was, so the first number gets none: 15
  // and 14 give "15 14".
  for (const int tile : tiles) (text += text.empty() ? "" : " ") += std::to_string(tile);
  return text;
}

// The result as lines: "LINE: 20 moves: 15 14 ..." (without "LINE: " for a
// position of the arguments), one per solution.
void WriteLines(std::ostream& out, const SolveResult& result, const Board& board, std::int64_t line,
                const SolveSettings& settings) {
  const std::string prefix = line > 0 ? std::to_string(line) + ": " : "";
  using Outcome = SolveResult::Outcome;
  if (result.outcome == Outcome::kUnsolvable) {
    out << prefix << "unsolvable\n";
    return;
  }
  if (result.outcome == Outcome::kNoSolutionWithinCap) {
    out << prefix << "no solution within " << kBoundCap << " moves\n";
    return;
  }
  // With --all this writes several lines under the same prefix. A solution without moves ends
  // after its count, with no colon and no empty list behind it.
  for (const std::vector<int>& tiles : result.solutions) {
    out << prefix << MovesCount(tiles.size());
    if (!tiles.empty()) out << ": " << MovesText(board, tiles, settings.blankMoves);
    out << '\n';
  }
}

// The log lines the window's log gets before a solve, and the events set
// for its log lines: to `log` in the log format, nowhere otherwise.
void BeginSolve(StreamEvents& events, const Board& board, const SolveSettings& settings,
                std::ostream& log) {
  const bool logged = settings.format == OutputFormat::kLog;
  // Both settings are made anew for every position, also when they turn something off: with one
  // job the same events object serves the whole batch and would otherwise keep the board of the
  // position before. They have to come before the note below, which is already subject to them.
  events.SetLog(logged ? &log : nullptr);
  events.SetBlankMovesFrom(logged && settings.blankMoves ? std::optional<Board>(board)
                                                         : std::nullopt);
  events.Note({LogKind::kSolveStarted});
}

// Writes the result of a solve to `out`, after the log lines of its events
// (in the log format: the dash line that ends them, and the summary); `line`
// is the position's input line in a batch, 0 otherwise. Throws BatchEnd
// when a table changed under the search.
void EndSolve(const TableSet& tables, const SolveResult& result, const Board& board,
              std::int64_t line, const SolveSettings& settings, std::ostream& out) {
  using Outcome = SolveResult::Outcome;
  // Tested before anything of the result is written, because an answer found with changed tables
  // must not be printed as optimal.
  if (result.outcome == Outcome::kTablesChanged)
    throw BatchEnd("table file " +
                   Printable((tables.Folder().path / Table(result.changedTable).file).string()) +
                   " changed while the search read it; nothing more is solved");
  // The two flags are independent: withinCap is true for an unsolvable position as well, so a
  // length may be printed only when both hold.
  const bool solvable = result.outcome != Outcome::kUnsolvable;
  const bool withinCap = result.outcome != Outcome::kNoSolutionWithinCap;
  const bool log = settings.format == OutputFormat::kLog;
  // A search that reached the cap gets this ending too; an unsolvable position does not.
  if (solvable && log) WriteLogLines(out, {LogKind::kSolveEnded});

  if (settings.format == OutputFormat::kLine) {
    WriteLines(out, result, board, line, settings);
    return;
  }
  if (log) {
    if (!solvable)
      out << "unsolvable\n";
    else if (!withinCap)
      out << "no solution within " << kBoundCap << " moves\n";
    else
      out << "depth: " << result.length << "   nodes: " << result.nodes
          << "   time: " << result.Milliseconds() << " ms\n";
    return;
  }

  // Only JSON is left here. The object is written as a single line, so a batch gives one object
  // per line.
  const auto& solutions = result.solutions;
  out << '{';
  if (line > 0) out << "\"line\":" << line << ',';
  out << "\"position\":";
  // Copied into a vector of int, the one type WriteIntArray takes.
  WriteIntArray(out, std::vector<int>(board.cells, board.cells + 16));
  out << ",\"goal\":\"" << GoalName(settings.goal) << "\",\"heuristic\":\""
      << HeuristicName(settings.heuristic) << "\",\"solvable\":" << (solvable ? "true" : "false")
      << ",\"length\":";
  // The length is null when no solution was found. This tells such a position from one that is
  // solved already, as the list of moves is empty for both.
  if (solvable && withinCap)
    out << result.length;
  else
    out << "null";
  out << ",\"moves\":";
  // The first solution, also when --all lists them all below. The test for an empty list is needed
  // because front() on an empty vector is undefined.
  WriteIntArray(out, solutions.empty() ? std::vector<int>{} : solutions.front());
  if (settings.blankMoves)
    out << ",\"blank_moves\":\""
        << (solutions.empty() ? "" : BlankMovesText(board, solutions.front())) << '"';
  if (settings.all) {
    out << ",\"solutions\":[";
    for (std::size_t i = 0; i < solutions.size(); ++i) {
      if (i) out << ',';
      WriteIntArray(out, solutions[i]);
    }
    out << ']';
    // Same order as "solutions", so entry i of one list describes the same solution as entry i of
    // the other.
    if (settings.blankMoves) {
      out << ",\"blank_solutions\":[";
      for (std::size_t i = 0; i < solutions.size(); ++i)
        out << (i ? "," : "") << '"' << BlankMovesText(board, solutions[i]) << '"';
      out << ']';
    }
  }
  out << ",\"nodes\":" << result.nodes << ",\"expanded\":" << result.expanded
      << ",\"time_ms\":" << result.Milliseconds() << "}\n";
}

// Solves one position with the job and writes its result to `out` (the log
// lines too in the log format) as they come. Returns false when the solve
// was aborted.
bool SolveOne(Job& job, const TableSet& tables, const Board& board, std::int64_t line,
              const SolveSettings& settings, std::ostream& out) {
  // Has to come before the solve: the events raised during the search go wherever this points
  // them.
  BeginSolve(job.Events(), board, settings, out);
  SolveRequest request;
  request.board = board;
  request.goal = settings.goal;
  request.heuristic = settings.heuristic;
  request.threads = settings.threads;
  request.solutions = settings.all ? SolutionMode::kAll : SolutionMode::kOne;
  const SolveResult result = job.Solve(request, tables);
  // Returns before EndSolve, so an aborted search leaves no result behind; in the log format,
  // lines already written stay.
  if (result.outcome == SolveResult::Outcome::kAborted) return false;
  EndSolve(tables, result, board, line, settings, out);
  return true;
}

// The output format of --format F and --json, the last one given.
bool FormatOption(const ParsedArguments& parsed, OutputFormat& format) {
  // Walks through the options as given and lets a later one overwrite an earlier one: "--json
  // --format line" ends as line. A bad value is refused even if a good one follows it.
  for (const auto& [name, value] : parsed.options) {
    if (name == "--json") {
      format = OutputFormat::kJson;
    } else if (name == "--format") {
      if (value == "log") {
        format = OutputFormat::kLog;
      } else if (value == "line") {
        format = OutputFormat::kLine;
      } else if (value == "json") {
        format = OutputFormat::kJson;
      } else {
        Error() << "--format must be log, line or json, not '" << Printable(value) << "'"
                << DidYouMean(value, {"log", "line", "json"}) << '\n';
        return false;
      }
    }
  }
  return true;
}

// The end of a batch cut short by an interrupt: what is finished is out.
[[noreturn]] void Aborted() {
  SayAborted();
  ExitInterrupted();
}

}  // namespace

// Options are checked before the input is opened, and the input before the tables are prepared, so
// a mistyped option or position is told without the cost of loading tables.
int SolveCommand(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  if (auto done = ParseCommandLine(
          args, {"--goal", "--heuristic", "--tables", "--threads", "--jobs", "--format"},
          {"--all", "--json", "--moves", "--verbose"}, kSolveHelp, parsed))
    return *done;
  SolveSettings settings;
  settings.all = parsed.Has("--all");
  settings.blankMoves = parsed.Has("--moves");
  // The default, used when --jobs is not given. It is 64 bits wide because NumberOption writes
  // into that type.
  std::uint64_t jobs = static_cast<std::uint64_t>(Cores());
  if (!ThreadsOption(parsed, settings.threads) || !GoalOption(parsed, settings.goal) ||
      !HeuristicOption(parsed, settings.heuristic) || !FormatOption(parsed, settings.format) ||
      !NumberOption(parsed, "--jobs", 1, kMaxJobs, jobs))
    return kExitUsage;
  PositionInput input;
  if (const int status = OpenPositionInput(parsed.positional, input); status != kExitOk)
    return status;

  // An interrupt cuts the solves short, even one that finds the output blocked.
  SetInterruptNote("aborted");
  // One position maps the tables, which the page cache shares with every
  // other process; a batch keeps them where its searches read them fastest.
  TableSet tables{TableFolderInUse(parsed.Value("--tables")),
                  input.single ? TableLayout::kShared : TableLayout::kAuto};
  // Nothing is solved unless the tables of the chosen heuristic are ready; the other heuristics do
  // not matter here.
  if (!PrepareTables(tables, settings.heuristic)) return kExitFailure;
  if (parsed.Has("--verbose"))
    for (const TableId id : Heuristic(settings.heuristic).Tables())
      Error() << "table " << Table(id).file << ": " << TableHoldingText(tables.HoldingOf(id))
              << '\n';
  try {
    // Without a reader, or with --jobs 1, the run goes on to the single Job below. So --jobs has
    // no effect on a position given as an argument.
    if (input.reader && jobs > 1) {
      BatchRequest request;
      request.goal = settings.goal;
      request.heuristic = settings.heuristic;
      request.solutions = settings.all ? SolutionMode::kAll : SolutionMode::kOne;
      // NumberOption holds a given value to kMaxJobs, so it fits an int.
      request.jobs = static_cast<int>(jobs);
      request.threads = settings.threads;
      // The two halves of SolveOne, split around the search. Solves running side by side cannot
      // write straight to the output without mixing their lines, so the first half sends log lines
      // to a stream handed in for the item, and the second receives them as text.
      const BatchWriter writer{[&](const InputItem& item, StreamEvents& events, std::ostream& log) {
                                 BeginSolve(events, item.board, settings, log);
                               },
                               [&](const InputItem& item, const SolveResult& result,
                                   const std::string& log, std::ostream& out) {
                                 // The log lines precede the result, in the order that one job
                                 // writes them.
                                 out << log;
                                 EndSolve(tables, result, item.board, item.line, settings, out);
                               }};
      return RunBatch(LinesOf(*input.reader), request, tables, settings.format, writer);
    }
    // One job: the log lines go out as they come.
    Job job(0);
    if (input.single) {
      // The 0 leaves the line number out of the output. Aborted does not return, so the success
      // status below is reached only after a finished solve.
      if (!SolveOne(job, tables, *input.single, 0, settings, std::cout)) Aborted();
      return kExitOk;
    }
    // The callback's false passes on that a solve was aborted. Results go straight to std::cout,
    // as only one solve runs at a time.
    const int status = ForEachPosition(*input.reader, settings.format, [&](const InputItem& item) {
      try {
        return SolveOne(job, tables, item.board, item.line, settings, std::cout);
      } catch (const BatchEnd& e) {
        // Caught inside the callback because the line number is known only here; the outer handler
        // could give just the message. The whole run ends, since the later positions would be
        // searched with the same changed table.
        Error() << "line " << item.line << ": " << e.what() << '\n';
        ExitNow(kExitFailure);
      }
    });
    // kInterruptedBatch is a signal between functions and not an exit status, so it is turned into
    // the interrupt's own exit before the status is returned.
    if (status == kInterruptedBatch) Aborted();
    return status;
  } catch (const std::exception& e) {
    Error() << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace tessarion::cli
