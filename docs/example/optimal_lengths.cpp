// The optimal lengths of ten random positions, and every optimal solution
// of one of them, with the library of Tessarion. With a table folder as its
// argument it uses the 7-8 tables there (built when they are missing, about
// a minute and 550 MB); without, the walking distance.
#include <cstdio>
#include <filesystem>

#include <tessarion/tessarion.h>

int main(int argc, char** argv) {
  using namespace tessarion;
  TableSet tables{argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path()};
  HeuristicKind heuristic = HeuristicKind::kWalkingDistance;
  if (argc > 1) {
    heuristic = HeuristicKind::kPdb78;
    for (const TableOutcome& outcome : tables.Build(Heuristic(heuristic).Tables()))
      if (!outcome.Ok()) {
        std::fprintf(stderr, "%s: %s\n", Table(outcome.table).file.data(),
                     TableStateName(outcome.state).data());
        return 1;
      }
  }

  SolveRequest request;
  request.heuristic = heuristic;
  for (const Board& board : RandomPositions(10, 1, GoalOrientation::kLowerRight)) {
    request.board = board;
    const SolveResult result = Solve(request, tables);
    std::printf("%-40s %2d moves, %llu nodes\n", FormatPosition(board).c_str(), result.length,
                static_cast<unsigned long long>(result.nodes));
  }

  request.board = *ParsePosition("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12").board;
  request.solutions = SolutionMode::kAll;
  const SolveResult all = Solve(request, tables);
  std::printf("%zu solutions of %d moves, the first:", all.solutions.size(), all.length);
  for (int tile : all.solutions.front()) std::printf(" %d", tile);
  std::printf("\n");
  std::printf("Tessarion %s\n", Version());
  return 0;
}
