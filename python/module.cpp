// The compiled part of the package tessarion (tessarion._tessarion): the
// searches, read-outs and random positions of the engine (include/
// tessarion/), with results as plain data. The package's Python files make
// the objects users see (Solution, Batch) and raise its exceptions.
//
// A search runs on the thread that called it, without the GIL; Ctrl-C
// reaches it at the search's pump ticks and between the positions of a
// batch (signal_check.h). Table loads and builds, which take seconds, run
// on a thread of their own while the caller waits in short slices
// (run_interruptibly.h).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "arguments.h"
#include "docstrings.h"
#include "run_interruptibly.h"
#include "signal_check.h"
#include "table_binding.h"
#include "tessarion/tessarion.h"

namespace py = pybind11;

namespace tessarion::python {

namespace {

// Runs `job(false)` on up to jobCount - 1 threads of their own and
// `job(true)` on the calling thread, then waits for them all. Fewer jobs
// than asked for where the system gives no thread: the ones that started
// share the work. (The read-outs of many positions: a batch of solves is
// the library's, SolveBatch.)
template <class Job>
void RunJobs(std::size_t jobCount, Job& job) {
  std::vector<std::thread> helpers;
  try {
    for (std::size_t j = 1; j < jobCount; ++j) helpers.emplace_back(job, false);
  } catch (const std::system_error&) {
  }
  job(true);
  for (std::thread& t : helpers) t.join();
}

// The tool's limits of --threads, --jobs and random --moves, with 0 for
// "as many as there are".
constexpr int kMostThreads = 64;
constexpr int kMostJobs = 256;
constexpr std::int64_t kMostWalk = 1'000'000;

using Outcome = SolveResult::Outcome;

// A batch's outcome of each position: the solve's outcome, or kNotSolved for
// the positions a stop left out.
constexpr auto kNotSolved = static_cast<std::uint8_t>(Outcome::kTablesChanged) + 1;

// The tables of a heuristic for a solve: none for those that read none,
// else the ones given, else the default ones of the folder rule.
std::shared_ptr<Tables> TablesFor(HeuristicKind kind, std::shared_ptr<Tables> given) {
  if (Heuristic(kind).Tables().empty()) return nullptr;
  return given ? std::move(given) : DefaultTables();
}

// Loads what the heuristic lacks (and a table whose file changed) on a
// thread of its own, so that Ctrl-C stops a long read. Empty when the
// tables are ready; otherwise why not, and how to build them. Warns once
// when the tables were to be shared and one is a private copy.
std::string Load(HeuristicKind kind, const std::shared_ptr<Tables>& tables) {
  if (!tables || tables->ReadyFor(kind)) return {};
  std::string missing;
  std::atomic<bool> abort{false};
  RunInterruptibly([&] { missing = tables->LoadFor(kind); }, abort);
  if (missing.empty()) tables->WarnOfPrivateCopies();
  return missing;
}

// The same, raising ValueError when a table is not ready.
void Prepare(HeuristicKind kind, const std::shared_ptr<Tables>& tables) {
  if (const std::string missing = Load(kind, tables); !missing.empty()) RaiseValueError(missing);
}

// Runs `work(set)` with a shared hold of the tables (an empty set for a
// heuristic without tables). Without the GIL.
template <class Work>
auto WithSet(const std::shared_ptr<Tables>& tables, Work work) {
  static const TableSet none{TableFolder{}};
  if (!tables) return work(none);
  std::shared_lock lock(tables->Lock());
  return work(tables->Set());
}

// Why a solve of `kind` cannot vouch for its result, for the exception the
// package raises: empty for the outcomes that are results.
std::string StopMessage(const SolveResult& result, const std::shared_ptr<Tables>& tables) {
  switch (result.outcome) {
    case Outcome::kSolved:
    case Outcome::kUnsolvable:
    case Outcome::kAborted: return {};
    case Outcome::kTablesChanged:
      return "the table file " + (tables ? tables->FileOf(result.changedTable) : std::string()) +
             " changed while the search read it; nothing of it is reported, and the next use "
             "of the tables loads the file again";
    case Outcome::kNoSolutionWithinCap:
      return "no solution within " + std::to_string(kBoundCap) +
             " moves: the tables give bounds that are too high";
  }
  return {};
}

// ---- solve

// The cores that the module's solves share, from whatever Python threads
// they run on: together they split their searches over one thread per core.
SearchThreadShare& ModuleThreads() {
  static SearchThreadShare* const threads = new SearchThreadShare();
  return *threads;
}

// solve(): (outcome, solutions, nodes, expanded, nanoseconds, iterations or
// None, message) with the message of the exception to raise for an outcome that
// is not a result.
py::tuple SolvePosition(const py::handle& position, const std::string& heuristic,
                        const std::string& goal, bool allSolutions, std::shared_ptr<Tables> tables,
                        const py::handle& threads, bool withIterations) {
  SolveControl control;
  control.solutions = allSolutions ? SolutionMode::kAll : SolutionMode::kOne;
  SolveRequest request;
  request.board = BoardFrom(position);
  request.goal = GoalNamed(goal);
  request.heuristic = HeuristicNamed(heuristic);
  request.threads = static_cast<int>(WholeNumber("threads", threads, 0, kMostThreads));
  request.control = &control;
  request.threadShare = &ModuleThreads();
  tables = TablesFor(request.heuristic, std::move(tables));
  Prepare(request.heuristic, tables);

  std::vector<std::pair<int, std::uint64_t>> iterations;
  SignalCheck check(control.abort);
  SearchEvents events(check, withIterations ? &iterations : nullptr);
  SolveResult result;
  {
    py::gil_scoped_release release;
    result = WithSet(tables, [&](const TableSet& set) { return Solve(request, set, events); });
  }
  check.Rethrow();
  if (result.outcome == Outcome::kAborted) throw std::runtime_error("the search was aborted");
  return py::make_tuple(static_cast<int>(result.outcome), std::move(result.solutions), result.nodes,
                        result.expanded, result.nanoseconds,
                        withIterations ? py::cast(iterations) : py::none(),
                        StopMessage(result, tables));
}

// ---- solve_many

// A padded array of moves: one row per list, 0 after its end.
py::array_t<std::uint8_t> PaddedMoves(const std::vector<std::vector<int>>& rows) {
  std::size_t width = 0;
  for (const std::vector<int>& row : rows) width = std::max(width, row.size());
  py::array_t<std::uint8_t> array(
      {static_cast<py::ssize_t>(rows.size()), static_cast<py::ssize_t>(width)});
  auto cells = array.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t k = 0; k < width; ++k)
      cells(static_cast<py::ssize_t>(i), static_cast<py::ssize_t>(k)) =
          static_cast<std::uint8_t>(k < rows[i].size() ? rows[i][k] : 0);
  return array;
}

// solve_many(): (lengths, nodes, expanded, nanoseconds, outcomes, solution_counts,
// moves or None, solutions or None, message), the message that of the first
// outcome that is not a result, for the exception to raise.
py::tuple SolveMany(const py::handle& positions, const std::string& heuristic,
                    const std::string& goal, std::shared_ptr<Tables> tables, const py::handle& jobs,
                    bool moves, bool allSolutions, const py::object& progress) {
  const std::vector<Board> boards = BoardsFrom(positions);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  const std::size_t count = boards.size();
  std::size_t jobCount = static_cast<std::size_t>(WholeNumber("jobs", jobs, 0, kMostJobs));
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::type_error("progress must be a callable or None");
  if (jobCount == 0) jobCount = static_cast<std::size_t>(UsableCores());
  jobCount = std::min(jobCount, std::max<std::size_t>(count, 1));
  tables = TablesFor(kind, std::move(tables));
  Prepare(kind, tables);

  const auto n = static_cast<py::ssize_t>(count);
  py::array_t<std::int32_t> lengthArray(n);
  py::array_t<std::uint64_t> nodeArray(n);
  py::array_t<std::uint64_t> expandedArray(n);
  py::array_t<std::int64_t> nanosecondArray(n);
  py::array_t<std::uint8_t> outcomeArray(n);
  py::array_t<std::uint32_t> countArray(n);
  std::int32_t* lengths = lengthArray.mutable_data();
  std::uint64_t* nodes = nodeArray.mutable_data();
  std::uint64_t* expanded = expandedArray.mutable_data();
  std::int64_t* nanoseconds = nanosecondArray.mutable_data();
  std::uint8_t* outcomes = outcomeArray.mutable_data();
  std::uint32_t* solutionCounts = countArray.mutable_data();
  std::fill_n(lengths, count, -1);
  std::fill_n(nodes, count, 0);
  std::fill_n(expanded, count, 0);
  std::fill_n(nanoseconds, count, 0);
  std::fill_n(outcomes, count, kNotSolved);
  std::fill_n(solutionCounts, count, 0);
  std::vector<std::vector<std::vector<int>>> found(moves ? count : 0);

  // The library's batch: the positions in, each result into the arrays on
  // this thread, in input order. While it waits, this thread looks for
  // Ctrl-C and tells the progress, with the GIL for a moment.
  struct Client final : BatchClient {
    const std::vector<Board>& boards;
    std::size_t next = 0;
    std::atomic<std::size_t>& done;
    SignalCheck& check;
    std::function<void(std::size_t, const SolveResult&)> keep;
    std::string failure;
    std::atomic<bool>& abort;

    Client(const std::vector<Board>& b, std::atomic<std::size_t>& d, SignalCheck& c,
           std::atomic<bool>& a)
        : boards(b), done(d), check(c), abort(a) {}
    BatchItem Next() override {
      if (next == boards.size()) return {};
      return {BatchItem::Kind::kPosition, boards[next++]};
    }
    void Finished(std::uint64_t index, const SolveResult* result, std::string_view why) override {
      if (!result) {
        if (failure.empty()) failure = why;
        abort = true;
        return;
      }
      keep(static_cast<std::size_t>(index), *result);
      ++done;
    }
    void Waiting() override { check.CheckNowAndThen(); }
  };

  std::atomic<bool> abort{false};
  SignalCheck check(abort);
  std::atomic<std::size_t> done{0};
  if (!progress.is_none()) check.SetProgress([&] { progress(done.load(), count); });
  std::string stopMessage;
  Client client(boards, done, check, abort);
  client.keep = [&](std::size_t i, const SolveResult& r) {
    // A solve that a stop cut short counts as not solved.
    if (r.outcome != Outcome::kAborted) outcomes[i] = static_cast<std::uint8_t>(r.outcome);
    // Results only from a search that ended as it should.
    if (r.outcome == Outcome::kSolved || r.outcome == Outcome::kUnsolvable) {
      lengths[i] = r.length;
      nodes[i] = r.nodes;
      expanded[i] = r.expanded;
      nanoseconds[i] = r.nanoseconds;
      solutionCounts[i] = static_cast<std::uint32_t>(r.solutions.size());
      if (moves) found[i] = r.solutions;
    } else if (r.outcome != Outcome::kAborted && stopMessage.empty()) {
      stopMessage = StopMessage(r, tables);
    }
  };
  BatchRequest request;
  request.goal = orientation;
  request.heuristic = kind;
  request.solutions = allSolutions ? SolutionMode::kAll : SolutionMode::kOne;
  request.jobs = static_cast<int>(jobCount);
  // One solve per job on one thread each: a batch of short searches gains
  // nothing from sharing an iteration.
  request.threads = 1;
  request.threadShare = &ModuleThreads();
  request.abort = &abort;
  {
    py::gil_scoped_release release;
    WithSet(tables, [&](const TableSet& set) { return SolveBatch(request, set, client); });
  }
  check.Rethrow();
  if (!client.failure.empty()) throw std::runtime_error(client.failure);
  check.FinalProgress();

  py::object moveArray = py::none();
  py::object solutionList = py::none();
  if (moves) {
    std::vector<std::vector<int>> first(count);
    for (std::size_t i = 0; i < count; ++i)
      if (!found[i].empty()) first[i] = found[i].front();
    moveArray = PaddedMoves(first);
    if (allSolutions) {
      py::list all;
      for (const auto& solutions : found) all.append(PaddedMoves(solutions));
      solutionList = all;
    }
  }
  return py::make_tuple(lengthArray, nodeArray, expandedArray, nanosecondArray, outcomeArray,
                        countArray, moveArray, solutionList, stopMessage);
}

// ---- readout, readout_many, random_positions

int ReadoutOf(const py::handle& position, const std::string& heuristic, const std::string& goal,
              std::shared_ptr<Tables> tables) {
  const Board board = BoardFrom(position);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  tables = TablesFor(kind, std::move(tables));
  // Tables that are not there read -1, as in the window.
  if (!Load(kind, tables).empty()) return -1;
  py::gil_scoped_release release;
  return WithSet(tables,
                 [&](const TableSet& set) { return Readout(kind, board, orientation, set); });
}

py::array_t<std::int8_t> ReadoutMany(const py::handle& positions, const std::string& heuristic,
                                     const std::string& goal, std::shared_ptr<Tables> tables,
                                     const py::handle& jobs) {
  const std::vector<Board> boards = BoardsFrom(positions);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  std::size_t jobCount = static_cast<std::size_t>(WholeNumber("jobs", jobs, 0, kMostJobs));
  if (jobCount == 0) jobCount = static_cast<std::size_t>(UsableCores());
  tables = TablesFor(kind, std::move(tables));
  const bool ready = Load(kind, tables).empty();
  const std::size_t count = boards.size();
  py::array_t<std::int8_t> values(static_cast<py::ssize_t>(count));
  std::int8_t* out = values.mutable_data();
  if (!ready) {
    std::fill_n(out, count, -1);
    return values;
  }
  // Chunks big enough that a thread pays for itself.
  constexpr std::size_t kChunk = 1 << 16;
  jobCount = std::min(jobCount, (count + kChunk - 1) / kChunk);
  std::atomic<bool> abort{false};
  SignalCheck check(abort);
  {
    py::gil_scoped_release release;
    WithSet(tables, [&](const TableSet& set) {
      std::atomic<std::size_t> next{0};
      auto job = [&](bool calling) {
        for (;;) {
          const std::size_t begin = next.fetch_add(kChunk);
          if (begin >= count || abort) return;
          const std::size_t end = std::min(count, begin + kChunk);
          for (std::size_t i = begin; i < end; ++i)
            out[i] = static_cast<std::int8_t>(Readout(kind, boards[i], orientation, set));
          if (calling) check.Check();
        }
      };
      RunJobs(jobCount, job);
      return 0;
    });
  }
  check.Rethrow();
  return values;
}

py::array_t<std::uint8_t> RandomPositionsArray(const py::handle& countArgument,
                                               const py::handle& seedArgument,
                                               const std::string& goal,
                                               const py::handle& movesArgument) {
  const auto count = static_cast<py::ssize_t>(
      WholeNumber("count", countArgument, 0, std::numeric_limits<std::int32_t>::max()));
  const auto seed = static_cast<std::uint32_t>(WholeNumber("seed", seedArgument, 0, 0xFFFFFFFFll));
  const GoalOrientation orientation = GoalNamed(goal);
  const bool walk = !movesArgument.is_none();
  const auto moves =
      walk ? static_cast<std::uint64_t>(WholeNumber("moves", movesArgument, 0, kMostWalk)) : 0;
  py::array_t<std::uint8_t> array({count, py::ssize_t{16}});
  auto cells = array.mutable_unchecked<2>();
  PositionGenerator generator(seed, orientation);
  for (py::ssize_t i = 0; i < count; ++i) {
    const Board board = walk ? generator.NextWalk(moves) : generator.Next();
    for (py::ssize_t c = 0; c < 16; ++c)
      cells(i, c) = static_cast<std::uint8_t>(board[static_cast<int>(c)]);
  }
  return array;
}

}  // namespace

}  // namespace tessarion::python

PYBIND11_MODULE(_tessarion, m) {
  using namespace tessarion;
  using namespace tessarion::python;

  m.doc() = R"(The compiled part of the package tessarion; import tessarion instead.)";
  m.attr("__version__") = Version();
  py::tuple names(kHeuristics.size());
  for (std::size_t i = 0; i < kHeuristics.size(); ++i)
    names[i] = py::str(kHeuristics[i].name.data(), kHeuristics[i].name.size());
  m.attr("HEURISTICS") = names;
  // The table files that each heuristic reads, by its name.
  py::dict heuristicTables;
  for (const HeuristicInfo& h : kHeuristics) {
    py::tuple files(h.Tables().size());
    for (std::size_t i = 0; i < h.Tables().size(); ++i)
      files[i] = py::str(Table(h.Tables()[i]).file.data(), Table(h.Tables()[i]).file.size());
    heuristicTables[py::str(h.name.data(), h.name.size())] = files;
  }
  m.attr("HEURISTIC_TABLES") = heuristicTables;
  m.attr("GOALS") =
      py::make_tuple(GoalName(GoalOrientation::kLowerRight), GoalName(GoalOrientation::kUpperLeft));
  // The library's names of the outcomes, in their order, and the batch's
  // own for a position that a stop left out.
  py::list outcomeNames;
  for (int o = 0; o <= static_cast<int>(Outcome::kTablesChanged); ++o)
    outcomeNames.append(OutcomeName(static_cast<Outcome>(o)));
  outcomeNames.append("not solved");
  m.attr("OUTCOMES") = py::tuple(outcomeNames);
  m.attr("BOUND_CAP") = kBoundCap;

  DefineTables(m);

  // The raw calls behind tessarion.solve() and tessarion.solve_many(),
  // whose docstrings say what they take.
  m.def("_solve", &SolvePosition, py::arg("board"), py::arg("heuristic"), py::arg("goal"),
        py::arg("all_solutions"), py::arg("tables"), py::arg("threads"), py::arg("iterations"));
  m.def("_solve_many", &SolveMany, py::arg("positions"), py::arg("heuristic"), py::arg("goal"),
        py::arg("tables"), py::arg("jobs"), py::arg("moves"), py::arg("all_solutions"),
        py::arg("progress"));

  m.def("readout", &ReadoutOf, py::arg("board"), py::arg("heuristic"),
        py::arg("goal") = "lower-right", py::arg("tables") = py::none(),
        R"(The lower bound of a heuristic for a position, as the window shows it
beside the heuristic and `tessarion-cli readout` prints it: -1 when the
heuristic's tables are neither loaded nor in the table folder. Arguments as
for solve().)");

  m.def("readout_many", &ReadoutMany, py::arg("positions"), py::arg("heuristic"),
        py::arg("goal") = "lower-right", py::arg("tables") = py::none(), py::arg("jobs") = 0,
        R"(readout() of every row of an array of positions, as solve_many() takes
them, on all cores (jobs as for solve_many()); returns an int8 array, all
-1 when the heuristic's tables are neither loaded nor in the table folder.)");

  m.def("random_positions", &RandomPositionsArray, py::arg("count"), py::arg("seed"),
        py::arg("goal") = "lower-right", py::arg("moves") = py::none(),
        R"(count random positions for the goal, as a numpy array of shape
(count, 16) and type uint8: the positions of
`tessarion-cli random --count N --seed S --goal G [--moves K]` (the same
seed, 0 to 4294967295, gives the same positions on every machine).

moves: None (the default) for uniformly random positions solvable for the
    goal; K (0 to 1000000) for positions reached from the goal by K random
    moves of the blank, never undoing the move before: at most K moves from
    the goal.)");
}
