// The Python module tessarion._tessarion (re-exported by the package
// tessarion): optimal solutions of the 15-puzzle, through the same calls as
// the window and tessarion-cli (include/tessarion/).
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
// share the work.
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
constexpr std::uint8_t kNotSolved = 5;
constexpr const char* kOutcomeNames[] = {"solved",         "unsolvable",
                                         "aborted",        "no solution within the bound cap",
                                         "tables changed", "not solved"};

// The module's exceptions, made once and kept for the life of the process.
PyObject* tablesChangedError = nullptr;
PyObject* noSolutionError = nullptr;

// Raises `type` with `message`; `batch`, when given, as its attribute batch.
[[noreturn]] void RaiseSolveError(PyObject* type, const std::string& message,
                                  const py::object& batch = py::none()) {
  const py::object text = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
      message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace"));
  if (!text) throw py::error_already_set();
  py::object error = py::reinterpret_borrow<py::object>(type)(text);
  error.attr("batch") = batch;
  PyErr_SetObject(type, error.ptr());
  throw py::error_already_set();
}

// The tables of a heuristic for a solve: none for those that read none,
// else the ones given, else the default ones of the folder rule.
std::shared_ptr<Tables> TablesFor(HeuristicKind kind, std::shared_ptr<Tables> given) {
  if (Heuristic(kind).Tables().empty()) return nullptr;
  return given ? std::move(given) : DefaultTables();
}

// Loads what the heuristic lacks (and a table whose file changed) on a
// thread of its own, so that Ctrl-C stops a long read. Empty when the
// tables are ready; otherwise why not, and how to build them.
std::string Prepare(HeuristicKind kind, const std::shared_ptr<Tables>& tables) {
  if (!tables || tables->ReadyFor(kind)) return {};
  std::string missing;
  std::atomic<bool> abort{false};
  RunInterruptibly([&] { missing = tables->LoadFor(kind); }, abort);
  return missing;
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

// "the table file '/home/user/.local/share/tessarion/p815' changed while the
// search read it", naming every file of the heuristic that changed.
std::string TablesChangedMessage(HeuristicKind kind, const std::shared_ptr<Tables>& tables) {
  std::string files;
  int count = 0;
  if (tables) {
    py::gil_scoped_release release;
    std::shared_lock lock(tables->Lock());
    for (TableId id : Heuristic(kind).Tables())
      if (!tables->Set().Unchanged(id)) {
        (files += count++ ? ", " : "") += tables->FileOf(id);
      }
  }
  if (count == 0)
    return "a table file of " + std::string(Heuristic(kind).name) +
           " changed while the search read it";
  return std::string(count == 1 ? "the table file " : "the table files ") + files +
         " changed while the search read it; nothing of it is reported, and the next use of "
         "the tables loads the file again";
}

std::string CapMessage() {
  return "no solution within " + std::to_string(kBoundCap) +
         " moves: the tables give bounds that are too high";
}

// ---- solve

struct Solution {
  SolveResult result;
  bool withIterations = false;
  std::vector<std::pair<int, std::uint64_t>> iterations;

  std::vector<int> Moves() const {
    return result.solutions.empty() ? std::vector<int>{} : result.solutions.front();
  }
};

// The cores that the module's solves share, from whatever Python threads
// they run on: together they split their searches over one thread per core.
SearchThreadShare& ModuleThreads() {
  static SearchThreadShare* const threads = new SearchThreadShare();
  return *threads;
}

Solution SolvePosition(const py::handle& position, const std::string& heuristic,
                       const std::string& goal, bool allSolutions, std::shared_ptr<Tables> tables,
                       const py::handle& threads, bool iterations) {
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
  if (const std::string missing = Prepare(request.heuristic, tables); !missing.empty())
    RaiseValueError(missing);

  Solution solution;
  solution.withIterations = iterations;
  SignalCheck check(control.abort);
  SearchEvents events(check, iterations ? &solution.iterations : nullptr);
  {
    py::gil_scoped_release release;
    solution.result =
        WithSet(tables, [&](const TableSet& set) { return Solve(request, set, events); });
  }
  check.Rethrow();
  switch (solution.result.outcome) {
    case Outcome::kSolved:
    case Outcome::kUnsolvable: return solution;
    case Outcome::kTablesChanged:
      RaiseSolveError(tablesChangedError, TablesChangedMessage(request.heuristic, tables));
    case Outcome::kNoSolutionWithinCap: RaiseSolveError(noSolutionError, CapMessage());
    case Outcome::kAborted: break;
  }
  throw std::runtime_error("the search was aborted");
}

// ---- solve_many

struct Batch {
  py::array_t<std::int32_t> lengths;
  py::array_t<std::uint64_t> nodes;
  py::array_t<std::int64_t> milliseconds;
  py::array_t<std::uint8_t> outcomes;
  py::array_t<std::uint32_t> solutionCounts;
  // None, or the first solution of each position, padded with 0.
  py::object moves = py::none();
  // None, or for each position an array of all its solutions.
  py::object solutions = py::none();
};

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

Batch SolveMany(const py::handle& positions, const std::string& heuristic, const std::string& goal,
                std::shared_ptr<Tables> tables, const py::handle& jobs, bool moves,
                bool allSolutions) {
  const std::vector<Board> boards = BoardsFrom(positions);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  const std::size_t count = boards.size();
  std::size_t jobCount = static_cast<std::size_t>(WholeNumber("jobs", jobs, 0, kMostJobs));
  if (jobCount == 0) jobCount = static_cast<std::size_t>(UsableCores());
  jobCount = std::min(jobCount, std::max<std::size_t>(count, 1));
  tables = TablesFor(kind, std::move(tables));
  if (const std::string missing = Prepare(kind, tables); !missing.empty()) RaiseValueError(missing);

  const auto n = static_cast<py::ssize_t>(count);
  Batch batch{py::array_t<std::int32_t>(n), py::array_t<std::uint64_t>(n),
              py::array_t<std::int64_t>(n), py::array_t<std::uint8_t>(n),
              py::array_t<std::uint32_t>(n)};
  std::int32_t* lengths = batch.lengths.mutable_data();
  std::uint64_t* nodes = batch.nodes.mutable_data();
  std::int64_t* milliseconds = batch.milliseconds.mutable_data();
  std::uint8_t* outcomes = batch.outcomes.mutable_data();
  std::uint32_t* solutionCounts = batch.solutionCounts.mutable_data();
  std::fill_n(lengths, count, -1);
  std::fill_n(nodes, count, 0);
  std::fill_n(milliseconds, count, 0);
  std::fill_n(outcomes, count, kNotSolved);
  std::fill_n(solutionCounts, count, 0);
  std::vector<std::vector<std::vector<int>>> found(moves ? count : 0);

  SolveControl control;
  control.solutions = allSolutions ? SolutionMode::kAll : SolutionMode::kOne;
  SignalCheck check(control.abort);
  std::atomic<std::size_t> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  {
    py::gil_scoped_release release;
    WithSet(tables, [&](const TableSet& set) {
      // One solve per job on one thread each: a batch of short searches
      // gains nothing from sharing an iteration. The calling thread is one
      // of the jobs and the one that looks for Ctrl-C.
      auto job = [&](bool calling) {
        SearchEvents events(check);
        for (;;) {
          const std::size_t i = next++;
          if (i >= count || control.abort) return;
          SolveRequest request;
          request.board = boards[i];
          request.goal = orientation;
          request.heuristic = kind;
          request.threads = 1;
          request.control = &control;
          try {
            SolveResult r = calling ? Solve(request, set, events) : Solve(request, set);
            // A solve that the stop of another cut short counts as not solved.
            if (r.outcome != Outcome::kAborted) outcomes[i] = static_cast<std::uint8_t>(r.outcome);
            // Results only from a search that ended as it should.
            if (r.outcome == Outcome::kSolved || r.outcome == Outcome::kUnsolvable) {
              lengths[i] = r.length;
              nodes[i] = r.nodes;
              milliseconds[i] = r.Milliseconds();
              solutionCounts[i] = static_cast<std::uint32_t>(r.solutions.size());
              if (moves) found[i] = std::move(r.solutions);
            }
            // Tables that changed are no longer the ones checked: stop.
            if (r.outcome == Outcome::kTablesChanged) control.abort = true;
          } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error) error = std::current_exception();
            control.abort = true;
          }
          if (calling) check.CheckNowAndThen();
        }
      };
      RunJobs(jobCount, job);
    });
  }
  check.Rethrow();
  if (error) std::rethrow_exception(error);

  if (moves) {
    std::vector<std::vector<int>> first(count);
    for (std::size_t i = 0; i < count; ++i)
      if (!found[i].empty()) first[i] = found[i].front();
    batch.moves = PaddedMoves(first);
    if (allSolutions) {
      py::list all;
      for (const auto& solutions : found) all.append(PaddedMoves(solutions));
      batch.solutions = all;
    }
  }
  const auto has = [&](Outcome o) {
    return std::find(outcomes, outcomes + count, static_cast<std::uint8_t>(o)) != outcomes + count;
  };
  if (has(Outcome::kTablesChanged))
    RaiseSolveError(tablesChangedError, TablesChangedMessage(kind, tables), py::cast(batch));
  if (has(Outcome::kNoSolutionWithinCap))
    RaiseSolveError(noSolutionError, CapMessage(), py::cast(batch));
  return batch;
}

// ---- readout, readout_many, random_positions

int ReadoutOf(const py::handle& position, const std::string& heuristic, const std::string& goal,
              std::shared_ptr<Tables> tables) {
  const Board board = BoardFrom(position);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  tables = TablesFor(kind, std::move(tables));
  // Tables that are not there read -1, as in the window.
  if (!Prepare(kind, tables).empty()) return -1;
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
  const bool ready = Prepare(kind, tables).empty();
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

// ---- pickling

py::tuple SolutionState(const Solution& s) {
  const SolveResult& r = s.result;
  return py::make_tuple(static_cast<int>(r.outcome), r.length, r.solutions, r.nodes,
                        r.Milliseconds(), r.nanoseconds,
                        s.withIterations ? py::cast(s.iterations) : py::none());
}

Solution SolutionFromState(const py::tuple& state) {
  if (state.size() != 7) throw std::runtime_error("not the state of a tessarion.Solution");
  Solution s;
  const int outcome = state[0].cast<int>();
  if (outcome < 0 || outcome > static_cast<int>(Outcome::kTablesChanged))
    throw std::runtime_error("not the state of a tessarion.Solution");
  s.result.outcome = static_cast<Outcome>(outcome);
  s.result.length = state[1].cast<int>();
  s.result.solutions = state[2].cast<std::vector<std::vector<int>>>();
  s.result.nodes = state[3].cast<std::uint64_t>();
  s.result.nanoseconds = state[5].cast<std::int64_t>();
  s.withIterations = !state[6].is_none();
  if (s.withIterations) s.iterations = state[6].cast<std::vector<std::pair<int, std::uint64_t>>>();
  return s;
}

Batch MakeBatch(py::array_t<std::int32_t, py::array::c_style> lengths,
                py::array_t<std::uint64_t, py::array::c_style> nodes,
                py::array_t<std::int64_t, py::array::c_style> milliseconds,
                py::array_t<std::uint8_t, py::array::c_style> outcomes,
                py::array_t<std::uint32_t, py::array::c_style> solutionCounts, py::object moves,
                py::object solutions) {
  const py::ssize_t n = lengths.ndim() == 1 ? lengths.shape(0) : -1;
  for (const py::array* a :
       {static_cast<const py::array*>(&lengths), static_cast<const py::array*>(&nodes),
        static_cast<const py::array*>(&milliseconds), static_cast<const py::array*>(&outcomes),
        static_cast<const py::array*>(&solutionCounts)})
    if (a->ndim() != 1 || a->shape(0) != n)
      RaiseValueError("the arrays of a Batch are of one length each");
  return Batch{std::move(lengths),  std::move(nodes),          std::move(milliseconds),
               std::move(outcomes), std::move(solutionCounts), std::move(moves),
               std::move(solutions)};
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
  m.attr("GOALS") = py::make_tuple("lower-right", "upper-left");
  py::tuple outcomeNames(std::size(kOutcomeNames));
  for (std::size_t i = 0; i < std::size(kOutcomeNames); ++i) outcomeNames[i] = kOutcomeNames[i];
  m.attr("OUTCOMES") = outcomeNames;

  tablesChangedError = PyErr_NewExceptionWithDoc(
      "tessarion.TablesChanged",
      "A table file changed while a search read it: the search reports nothing. The message "
      "names the file; the attribute batch holds the results of solve_many() up to the change "
      "(None for solve()). The next use of the Tables loads the file again.",
      PyExc_RuntimeError, nullptr);
  noSolutionError = PyErr_NewExceptionWithDoc(
      "tessarion.NoSolutionWithinCap",
      "The search found no solution within 83 moves, which no position needs: the tables give "
      "bounds that are too high. The attribute batch is as for TablesChanged.",
      PyExc_RuntimeError, nullptr);
  if (tablesChangedError == nullptr || noSolutionError == nullptr) throw py::error_already_set();
  m.attr("TablesChanged") = py::reinterpret_borrow<py::object>(tablesChangedError);
  m.attr("NoSolutionWithinCap") = py::reinterpret_borrow<py::object>(noSolutionError);

  DefineTables(m);

  py::class_<Solution>(m, "Solution", "The result of solve().")
      .def_property_readonly(
          "outcome", [](const Solution& s) { return std::string(OutcomeName(s.result.outcome)); },
          "\"solved\", or \"unsolvable\" when the goal cannot be reached (nothing is "
          "searched then). Other outcomes raise instead.")
      .def_property_readonly(
          "solvable", [](const Solution& s) { return s.result.outcome != Outcome::kUnsolvable; },
          "Whether the goal can be reached.")
      .def_property_readonly(
          "length", [](const Solution& s) { return s.result.length; },
          "Moves of an optimal solution; -1 when unsolvable, 0 for the goal itself.")
      .def_property_readonly("moves", &Solution::Moves,
                             "The first optimal solution: the tiles to move, in the order of play.")
      .def_property_readonly(
          "solutions", [](const Solution& s) { return s.result.solutions; },
          "Every optimal solution found (one unless all_solutions), in the order found.")
      .def_property_readonly(
          "nodes", [](const Solution& s) { return s.result.nodes; },
          "Nodes generated; the same on any number of threads.")
      .def_property_readonly(
          "milliseconds", [](const Solution& s) { return s.result.Milliseconds(); },
          "Time of the search.")
      .def_property_readonly(
          "iterations",
          [](const Solution& s) -> py::object {
            if (!s.withIterations) return py::none();
            return py::cast(s.iterations);
          },
          "With solve(..., iterations=True): (bound, nodes) of each iteration that searched, "
          "in order; the nodes add up to .nodes. None otherwise.")
      .def(py::pickle(&SolutionState, &SolutionFromState))
      .def("__repr__", [](const Solution& s) {
        return "Solution(" + std::string(OutcomeName(s.result.outcome)) +
               ", length=" + std::to_string(s.result.length) +
               ", solutions=" + std::to_string(s.result.solutions.size()) +
               ", nodes=" + std::to_string(s.result.nodes) +
               ", milliseconds=" + std::to_string(s.result.Milliseconds()) + ")";
      });

  py::class_<Batch>(m, "Batch", R"(The results of solve_many(), one entry per position.

Batch(lengths, nodes, milliseconds, outcomes, solution_counts, moves=None,
solutions=None) makes one from its arrays, as when the parts of a batch
come back from other processes.)")
      .def(py::init(&MakeBatch), py::arg("lengths"), py::arg("nodes"), py::arg("milliseconds"),
           py::arg("outcomes"), py::arg("solution_counts"), py::arg("moves") = py::none(),
           py::arg("solutions") = py::none())
      .def_readonly("lengths", &Batch::lengths,
                    "Moves of an optimal solution (int32); -1 where unsolvable or not solved.")
      .def_readonly("nodes", &Batch::nodes, "Nodes generated (uint64).")
      .def_readonly("milliseconds", &Batch::milliseconds, "Time of each search (int64).")
      .def_readonly("outcomes", &Batch::outcomes,
                    "The outcome of each position (uint8), an index into tessarion.OUTCOMES: "
                    "0 solved, 1 unsolvable; 3 no solution within the bound cap, 4 tables "
                    "changed and 5 not solved only in the batch of an exception.")
      .def_readonly("solution_counts", &Batch::solutionCounts,
                    "Optimal solutions found (uint32): 1 for a solved position, every optimal "
                    "solution with all_solutions; 0 where unsolvable.")
      .def_readonly("moves", &Batch::moves,
                    "With moves=True: the first optimal solution of each position as a uint8 "
                    "array of shape (N, longest), the tiles to move padded with 0 after "
                    "lengths[i] moves. None otherwise.")
      .def_readonly("solutions", &Batch::solutions,
                    "With moves=True and all_solutions=True: for each position a uint8 array "
                    "of shape (solution_counts[i], lengths[i]), every optimal solution in the "
                    "order found. None otherwise.")
      .def("__len__", [](const Batch& b) { return b.lengths.size(); })
      .def(py::pickle(
          [](const Batch& b) {
            return py::make_tuple(b.lengths, b.nodes, b.milliseconds, b.outcomes, b.solutionCounts,
                                  b.moves, b.solutions);
          },
          [](const py::tuple& t) {
            if (t.size() != 7) throw std::runtime_error("not the state of a tessarion.Batch");
            return MakeBatch(t[0].cast<py::array_t<std::int32_t, py::array::c_style>>(),
                             t[1].cast<py::array_t<std::uint64_t, py::array::c_style>>(),
                             t[2].cast<py::array_t<std::int64_t, py::array::c_style>>(),
                             t[3].cast<py::array_t<std::uint8_t, py::array::c_style>>(),
                             t[4].cast<py::array_t<std::uint32_t, py::array::c_style>>(), t[5],
                             t[6]);
          }))
      .def("__repr__", [](const Batch& b) {
        return "Batch(" + std::to_string(b.lengths.size()) + " positions)";
      });

  m.def("solve", &SolvePosition, py::arg("board"), py::arg("heuristic") = "wd",
        py::arg("goal") = "lower-right", py::arg("all_solutions") = false,
        py::arg("tables") = py::none(), py::arg("threads") = 0, py::arg("iterations") = false,
        Docstring(R"(Solves a position optimally; returns a Solution (length, moves, solutions,
nodes, milliseconds, outcome, solvable, iterations).

board: 16 numbers 0 to 15 (0 is the blank) in reading order, as a sequence,
    4 rows of 4 (a (4, 4) array) or a string ("1 2 3 4 11 9 10 7 6 13 0 8
    5 14 15 12").
heuristic: {heuristics}.
goal: "lower-right" (the default) or "upper-left": the corner of the blank.
all_solutions: report every optimal solution, not only the first.
tables: the Tables to read ({table heuristics}); None: those of the table
    folder rule, loaded on first use and kept for later calls.
threads: threads that share one long search, 1 to 64; 0 (the default):
    every core that no other search holds. The solutions, their order and
    the node count are the same for every number; only the time changes.
iterations: also give each iteration's bound and nodes (.iterations).

The search runs on the calling thread, and a short one costs no more than
its work. A position that cannot reach the goal is a result (outcome
"unsolvable", length -1), not an error. Raises ValueError for a bad
position, heuristic or goal, or when the heuristic's tables are neither
loaded nor in the table folder (naming them and how to build them);
TablesChanged when a table file changed under the search;
KeyboardInterrupt on Ctrl-C.)"));

  m.def("solve_many", &SolveMany, py::arg("positions"), py::arg("heuristic") = "wd",
        py::arg("goal") = "lower-right", py::arg("tables") = py::none(), py::arg("jobs") = 0,
        py::arg("moves") = false, py::arg("all_solutions") = false,
        R"(Solves many positions side by side; returns a Batch of numpy arrays
(lengths, nodes, milliseconds, outcomes, solution_counts; moves and
solutions when asked for) in the order of the positions.

positions: an array of shape (N, 16), or (N, 4, 4), of whole numbers 0 to
    15, one position a row (as random_positions() makes them), of any
    integer dtype; each value is checked as it is.
heuristic, goal, tables: as for solve(); the tables are loaded once and
    shared by all jobs.
jobs: positions solved at once, one thread each, 1 to 256; 0 (the
    default): one per core this process may use (its CPU affinity and
    cgroup limit).
moves: also give the moves of each solution (Batch.moves).
all_solutions: find every optimal solution of each position
    (Batch.solution_counts; with moves, Batch.solutions).

Each result is that of solve() on one thread. Raises ValueError naming the
first bad row and its value, TypeError for an array that is not of
integers; TablesChanged when a table file changed under the batch (it stops
then; the exception's batch holds what was solved before, the rest "not
solved"); KeyboardInterrupt on Ctrl-C.)");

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
