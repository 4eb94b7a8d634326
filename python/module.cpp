// The Python module tessarion: optimal solutions of the 15-puzzle, through
// the same calls as the window and tessarion-cli (include/tessarion/).
//
// Every search and table operation runs without the GIL, on threads of its
// own, while the calling thread waits for it and checks for Ctrl-C
// (run_interruptibly.h).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run_interruptibly.h"
#include "tables.h"
#include "tessarion/tessarion.h"

namespace py = pybind11;

namespace tessarion::python {

namespace {

using PositionArray = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;

// The tool's limits of --threads and --jobs, with 0 for "as many as there are".
constexpr int kMostThreads = 64;
constexpr int kMostJobs = 256;

HeuristicKind HeuristicNamed(const std::string& name) {
  if (const std::optional<HeuristicKind> kind = HeuristicFromName(name)) return *kind;
  std::string choices;
  for (const HeuristicInfo& h : kHeuristics) (choices += choices.empty() ? "" : ", ") += h.name;
  throw py::value_error("heuristic must be one of " + choices + ", not '" + name + "'");
}

GoalOrientation GoalNamed(const std::string& name) {
  if (const std::optional<GoalOrientation> goal = GoalFromName(name)) return *goal;
  throw py::value_error("goal must be lower-right or upper-left, not '" + name + "'");
}

int CountArgument(const char* name, int value, int most) {
  if (value < 0 || value > most)
    throw py::value_error(std::string(name) + " must be from 0 to " + std::to_string(most) +
                          ", not " + std::to_string(value));
  return value;
}

Board ParsedBoard(const std::string& text) {
  const ParsedPosition parsed = ParsePosition(text);
  if (!parsed.board) throw py::value_error(parsed.error);
  return *parsed.board;
}

// A position as the tool reads it ("1 2 3 ...", commas allowed), or as a
// sequence of 16 whole numbers. Both go through the tool's parser, so that
// a fault is told in its words.
Board BoardFrom(const py::handle& position) {
  if (py::isinstance<py::str>(position)) return ParsedBoard(position.cast<std::string>());
  if (py::isinstance<py::bytes>(position) || !py::hasattr(position, "__iter__"))
    throw py::type_error("a position is a string of 16 numbers or a sequence of them, not " +
                         std::string(py::str(py::type::of(position).attr("__name__"))));
  std::string text;
  for (const py::handle item : position) {
    PyObject* number = PyNumber_Index(item.ptr());
    if (number == nullptr) throw py::error_already_set();
    (text += text.empty() ? "" : " ") += py::str(py::reinterpret_steal<py::object>(number));
  }
  return ParsedBoard(text);
}

// The tables of a heuristic for a solve: none for those that read none,
// else the ones given, else the default ones of the folder rule.
std::shared_ptr<Tables> TablesFor(HeuristicKind kind, std::shared_ptr<Tables> given) {
  if (Heuristic(kind).Tables().empty()) return nullptr;
  return given ? std::move(given) : DefaultTables();
}

// Runs `solve(set)` with the tables of `tables` loaded (nullptr: a
// heuristic without tables, solved with an empty set). Runs without the
// GIL; throws std::invalid_argument, a ValueError, when tables are missing.
template <class Solve>
void WithTables(HeuristicKind kind, const std::shared_ptr<Tables>& tables, Solve solve) {
  static const TableSet none{TableFolder{}};
  if (!tables) {
    solve(none);
    return;
  }
  if (const std::string missing = tables->LoadFor(kind); !missing.empty())
    throw std::invalid_argument(missing);
  std::shared_lock lock(tables->Lock());
  solve(tables->Set());
}

// ---- solve

struct Solution {
  SolveResult result;

  std::vector<int> Moves() const {
    return result.solutions.empty() ? std::vector<int>{} : result.solutions.front();
  }
};

Solution SolvePosition(const py::handle& position, const std::string& heuristic,
                       const std::string& goal, bool allSolutions, std::shared_ptr<Tables> tables,
                       int threads) {
  SolveControl control;
  control.solutions = allSolutions ? SolutionMode::kAll : SolutionMode::kOne;
  SolveRequest request;
  request.board = BoardFrom(position);
  request.goal = GoalNamed(goal);
  request.heuristic = HeuristicNamed(heuristic);
  request.threads = CountArgument("threads", threads, kMostThreads);
  request.control = &control;
  tables = TablesFor(request.heuristic, std::move(tables));

  Solution solution;
  RunInterruptibly(
      [&] {
        WithTables(request.heuristic, tables,
                   [&](const TableSet& set) { solution.result = Solve(request, set); });
      },
      control.abort);
  return solution;
}

// ---- solve_many

struct Batch {
  py::array_t<std::int32_t> lengths;
  py::array_t<std::uint64_t> nodes;
  py::array_t<std::int64_t> milliseconds;
};

std::string ShapeText(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t d = 0; d < a.ndim(); ++d) (text += d ? ", " : "") += std::to_string(a.shape(d));
  return text + (a.ndim() == 1 ? ",)" : ")");
}

// The rows of an (N, 16) array; a ValueError names the first bad one.
std::vector<Board> BoardsFrom(const PositionArray& positions) {
  if (positions.ndim() != 2 || positions.shape(1) != 16)
    throw py::value_error("positions must be an array of shape (N, 16), not " +
                          ShapeText(positions));
  const auto rows = positions.unchecked<2>();
  std::vector<Board> boards(static_cast<std::size_t>(rows.shape(0)));
  for (py::ssize_t i = 0; i < rows.shape(0); ++i) {
    Board& board = boards[static_cast<std::size_t>(i)];
    bool inRange = true;
    for (py::ssize_t c = 0; c < 16; ++c) {
      inRange &= rows(i, c) <= 15;
      board[static_cast<int>(c)] = static_cast<std::int8_t>(rows(i, c) & 15);
    }
    if (inRange && IsPermutation(board)) continue;
    // Read as the tool reads it: a row that holds the blank as 16 is a
    // position too.
    std::string text;
    for (py::ssize_t c = 0; c < 16; ++c) (text += c ? " " : "") += std::to_string(rows(i, c));
    const ParsedPosition parsed = ParsePosition(text);
    if (parsed.board) {
      board = *parsed.board;
      continue;
    }
    throw py::value_error("row " + std::to_string(i) + ": " + parsed.error);
  }
  return boards;
}

Batch SolveMany(const PositionArray& positions, const std::string& heuristic,
                const std::string& goal, std::shared_ptr<Tables> tables, int jobs) {
  const std::vector<Board> boards = BoardsFrom(positions);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  const std::size_t count = boards.size();
  std::size_t jobCount = static_cast<std::size_t>(CountArgument("jobs", jobs, kMostJobs));
  if (jobCount == 0) jobCount = std::max(1u, std::thread::hardware_concurrency());
  jobCount = std::min(jobCount, std::max<std::size_t>(count, 1));
  tables = TablesFor(kind, std::move(tables));

  const auto n = static_cast<py::ssize_t>(count);
  Batch batch{py::array_t<std::int32_t>(n), py::array_t<std::uint64_t>(n),
              py::array_t<std::int64_t>(n)};
  std::int32_t* lengths = batch.lengths.mutable_data();
  std::uint64_t* nodes = batch.nodes.mutable_data();
  std::int64_t* milliseconds = batch.milliseconds.mutable_data();

  SolveControl control;
  std::atomic<std::size_t> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  RunInterruptibly(
      [&] {
        WithTables(kind, tables, [&](const TableSet& set) {
          // One solve per job on one thread each: a batch of short searches
          // gains nothing from sharing an iteration.
          auto job = [&] {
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
                const SolveResult r = Solve(request, set);
                lengths[i] = r.length;
                nodes[i] = r.nodes;
                milliseconds[i] = r.milliseconds;
              } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                control.abort = true;
              }
            }
          };
          std::vector<std::thread> helpers;
          try {
            for (std::size_t j = 1; j < jobCount; ++j) helpers.emplace_back(job);
          } catch (const std::system_error&) {
            // Fewer jobs than asked for: the ones that started share the work.
          }
          job();
          for (std::thread& t : helpers) t.join();
        });
        if (error) std::rethrow_exception(error);
      },
      control.abort);
  return batch;
}

// ---- readout, random_positions

int ReadoutOf(const py::handle& position, const std::string& heuristic, const std::string& goal,
              std::shared_ptr<Tables> tables) {
  const Board board = BoardFrom(position);
  const GoalOrientation orientation = GoalNamed(goal);
  const HeuristicKind kind = HeuristicNamed(heuristic);
  tables = TablesFor(kind, std::move(tables));
  int value = -1;
  std::atomic<bool> abort{false};
  RunInterruptibly(
      [&] {
        try {
          WithTables(kind, tables,
                     [&](const TableSet& set) { value = Readout(kind, board, orientation, set); });
        } catch (const std::invalid_argument&) {
          value = -1;  // tables that are not there read -1, as in the window
        }
      },
      abort);
  return value;
}

PositionArray RandomPositionsArray(py::ssize_t count, std::int64_t seed, const std::string& goal) {
  if (count < 0) throw py::value_error("count must be 0 or more, not " + std::to_string(count));
  if (seed < 0 || seed > 0xFFFFFFFFll)
    throw py::value_error("seed must be from 0 to 4294967295, not " + std::to_string(seed));
  const GoalOrientation orientation = GoalNamed(goal);
  const std::vector<Board> boards = RandomPositions(static_cast<std::size_t>(count),
                                                    static_cast<std::uint32_t>(seed), orientation);
  PositionArray array({count, py::ssize_t{16}});
  auto cells = array.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < count; ++i)
    for (py::ssize_t c = 0; c < 16; ++c)
      cells(i, c) =
          static_cast<std::uint8_t>(boards[static_cast<std::size_t>(i)][static_cast<int>(c)]);
  return array;
}

}  // namespace

}  // namespace tessarion::python

PYBIND11_MODULE(tessarion, m) {
  using namespace tessarion;
  using namespace tessarion::python;

  m.doc() = R"(Optimal solutions of the 15-puzzle.

tessarion finds the shortest solutions of the 15-puzzle with an IDA* search
under one of five lower bounds, the search of the Tessarion window and of
tessarion-cli:

  manhattan   the Manhattan distance
  wd          the walking distance (the default)
  wd555       the walking distance with the 5-5-5 pattern databases
  wd636       the walking distance with the 6-3-6 pattern databases
  pdb78       the 7-8 pattern databases

A position is 16 numbers 0 to 15 (0 is the blank) in reading order, rows
from the top: a sequence of 16 ints, or a string as tessarion-cli reads it
("1 2 3 4 ..." or "1,2,3,4,..."). The goal has the blank in the
"lower-right" corner (the default) or the "upper-left" one. A bad position,
heuristic or goal raises ValueError with the message of tessarion-cli.

The pattern-database heuristics read their tables from a Tables object; by
default one of the table folder that tessarion-cli uses, loaded on first use
and kept. Ctrl-C stops a search or a table build and raises
KeyboardInterrupt.

  >>> import tessarion
  >>> tessarion.solve("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").length
  20
)";
  m.attr("__version__") = Version();
  py::tuple names(kHeuristics.size());
  for (std::size_t i = 0; i < kHeuristics.size(); ++i)
    names[i] = py::str(kHeuristics[i].name.data(), kHeuristics[i].name.size());
  m.attr("HEURISTICS") = names;
  m.attr("GOALS") = py::make_tuple("lower-right", "upper-left");

  DefineTables(m);

  py::class_<Solution>(m, "Solution", "The result of solve().")
      .def_property_readonly(
          "outcome", [](const Solution& s) { return std::string(OutcomeWord(s.result.outcome)); },
          "\"solved\", or \"unsolvable\" when the goal cannot be reached (nothing is "
          "searched then).")
      .def_property_readonly(
          "solvable",
          [](const Solution& s) { return s.result.outcome != SolveResult::Outcome::kUnsolvable; },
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
          "milliseconds", [](const Solution& s) { return s.result.milliseconds; },
          "Time of the search.")
      .def("__repr__", [](const Solution& s) {
        return "Solution(" + std::string(OutcomeWord(s.result.outcome)) +
               ", length=" + std::to_string(s.result.length) +
               ", solutions=" + std::to_string(s.result.solutions.size()) +
               ", nodes=" + std::to_string(s.result.nodes) +
               ", milliseconds=" + std::to_string(s.result.milliseconds) + ")";
      });

  py::class_<Batch>(m, "Batch", "The results of solve_many(), one entry per position.")
      .def_readonly("lengths", &Batch::lengths,
                    "Moves of an optimal solution (int32); -1 where unsolvable.")
      .def_readonly("nodes", &Batch::nodes, "Nodes generated (uint64).")
      .def_readonly("milliseconds", &Batch::milliseconds, "Time of each search (int64).")
      .def("__len__", [](const Batch& b) { return b.lengths.size(); })
      .def("__repr__", [](const Batch& b) {
        return "Batch(" + std::to_string(b.lengths.size()) + " positions)";
      });

  m.def("solve", &SolvePosition, py::arg("board"), py::arg("heuristic") = "wd",
        py::arg("goal") = "lower-right", py::arg("all_solutions") = false,
        py::arg("tables") = py::none(), py::arg("threads") = 0,
        R"(Solves a position optimally; returns a Solution (length, moves, solutions,
nodes, milliseconds, outcome, solvable).

board: 16 numbers 0 to 15 (0 is the blank) in reading order, as a sequence
    or a string ("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").
heuristic: "manhattan", "wd" (the default), "wd555", "wd636" or "pdb78".
goal: "lower-right" (the default) or "upper-left": the corner of the blank.
all_solutions: report every optimal solution, not only the first.
tables: the Tables to read (wd555, wd636, pdb78); None: those of the table
    folder rule, loaded on first use and kept for later calls.
threads: threads that share one long search, 1 to 64; 0 (the default):
    every core that no other search holds. The solutions, their order and
    the node count are the same for every number; only the time changes.

A position that cannot reach the goal is a result (outcome "unsolvable",
length -1), not an error. Raises ValueError for a bad position, heuristic or
goal, or when the heuristic's tables are neither loaded nor in the table
folder (naming them and how to build them); KeyboardInterrupt on Ctrl-C.)");

  m.def("solve_many", &SolveMany, py::arg("positions"), py::arg("heuristic") = "wd",
        py::arg("goal") = "lower-right", py::arg("tables") = py::none(), py::arg("jobs") = 0,
        R"(Solves many positions side by side; returns a Batch of numpy arrays
(lengths, nodes, milliseconds) in the order of the positions.

positions: an array of shape (N, 16) of the numbers 0 to 15, one position
    a row (as random_positions() makes them).
heuristic, goal, tables: as for solve(); the tables are loaded once and
    shared by all jobs.
jobs: positions solved at once, one thread each, 1 to 256; 0 (the
    default): one per core.

Each result is that of solve() on one thread. Raises ValueError naming the
first bad row; KeyboardInterrupt on Ctrl-C.)");

  m.def("readout", &ReadoutOf, py::arg("board"), py::arg("heuristic"),
        py::arg("goal") = "lower-right", py::arg("tables") = py::none(),
        R"(The lower bound of a heuristic for a position, as the window shows it
beside the heuristic and `tessarion-cli readout` prints it: -1 when the
heuristic's tables are neither loaded nor in the table folder. Arguments as
for solve().)");

  m.def("random_positions", &RandomPositionsArray, py::arg("count"), py::arg("seed"),
        py::arg("goal") = "lower-right",
        R"(count uniformly random positions solvable for the goal, as a numpy
array of shape (count, 16) and type uint8: the positions of
`tessarion-cli random --count N --seed S --goal G` (the same seed, 0 to
4294967295, gives the same positions on every machine).)");
}
