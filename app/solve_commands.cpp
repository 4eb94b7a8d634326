// Solve/Abort with its statistics, the choice of heuristic with the building
// of missing tables, the solution mode and the hidden benchmark.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "main_window.h"
#include "model/random_board.h"
#include "search/driver.h"
#include "search/report.h"
#include "search/search_state.h"
#include "tables/pattern_database.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

const QString kAbortCaption = QStringLiteral("Abort");
const QString kSolveCaption = QStringLiteral("Solve!");

const QString kNoMemoryFor78 = QString::fromUtf8(kOutOfMemoryMessage);

constexpr int kWalkingDistanceItem = static_cast<int>(HeuristicKind::kWalkingDistance);

QString Dashes() {
  return QString::fromUtf8(DashLine().data(), static_cast<qsizetype>(DashLine().size()));
}

// The positions a list of moves passes through from `start`, `start` first.
// A move whose tile has no blank beside it ends the list.
std::vector<tessarion::Board> PositionsOnTheWay(tessarion::Board board,
                                                const std::vector<int>& moves) {
  std::vector<tessarion::Board> path{board};
  for (int tile : moves) {
    int cell = 0;
    int blank = 0;
    while (cell < 16 && board[cell] != tile) ++cell;
    while (blank < 16 && board[blank] != 0) ++blank;
    const bool beside = cell < 16 && blank < 16 &&
                        ((cell / 4 == blank / 4 && (cell - blank == 1 || blank - cell == 1)) ||
                         cell - blank == 4 || blank - cell == 4);
    if (!beside) break;
    std::swap(board[cell], board[blank]);
    path.push_back(board);
  }
  return path;
}

}  // namespace

void TForm1::ButtonSolveClick() {
  // A. This click came through the running solve's event handling: stop it.
  if (QString(ButtonSolve->text()).remove(QLatin1Char('&')) == kAbortCaption) {
    SearchState.AbortFlag = 1;
    ButtonSolve->setText(kSolveCaption);
    AddMemoLine(QStringLiteral("aborted"));
    return;
  }
  // A solve that is still unwinding, the start-up and table builds refuse a
  // new solve: it would reset the running one or read unfinished tables.
  if (solveRunning_ || tableWork_ > 0 || !startupFinished_) return;

  // A playback ends first (the button is disabled meanwhile).
  if (playing_) return;

  // B1-B3. The run's state: the commands that must wait are disabled and the
  // board is locked. The last solution is forgotten until this run finds one.
  ButtonSolve->setText(kAbortCaption);
  solveRunning_ = true;
  solution_.reset();
  UpdateCommands();
  Time->clear();
  Nodes->clear();
  positionBeingSolved_ = Board;
  DefaultControl.solutions = static_cast<SolutionMode>(SolNum->ItemIndex());

  // B4-B6.
  AddMemoLine(QString());
  AddMemoLine(Dashes());
  int rc = 0;
  const bool ran = Guarded([&] {
    rc = SolveBoard(*positionBeingSolved_, SelectedGoal(),
                    static_cast<HeuristicKind>(Heuristic->ItemIndex()));
  });

  // B7. The statistics.
  if (!ran) {
    // The failure has been shown; no statistics.
  } else if (rc == -1) {
    Time->setText(QStringLiteral("-----"));
    Nodes->setText(QStringLiteral("-----"));
    Searchdepth->setText(QStringLiteral("unsolvable"));
  } else if (SearchState.AbortFlag == 0) {
    Time->setText(
        QString::number(ElapsedMilliseconds(SearchState.StartTime, SearchState.StopTime)));
    Nodes->setText(QString::number(SearchState.NodeCount));
    Searchdepth->setText(
        QString::number(ShownDepth(rc, static_cast<SolutionMode>(SolNum->ItemIndex()))));
    AddMemoLine(Dashes());
    // The last solution reported, in the order of play, with the positions
    // it passes through.
    const auto& solutions = DefaultSession.result.solutions;
    const std::vector<int> moves = solutions.empty() ? std::vector<int>{} : solutions.back();
    solution_ = Solution{SelectedGoal(), moves, PositionsOnTheWay(*positionBeingSolved_, moves)};
  }

  // B8. Back to idle; "Apply Solution" only for the solution of the board.
  positionBeingSolved_.reset();
  solveRunning_ = false;
  ButtonSolve->setText(kSolveCaption);
  UpdateCommands();
}

void TForm1::HeuristicClick() {
  const HeuristicInfo& heuristic =
      tessarion::Heuristic(static_cast<HeuristicKind>(Heuristic->ItemIndex()));
  if (heuristic.tableCount == 0) return;  // no files needed
  const QString question = QString::fromUtf8(
      heuristic.buildQuestion.data(), static_cast<qsizetype>(heuristic.buildQuestion.size()));
  if (Table(heuristic.tables[0]).large)
    AskAndBuildLargeTables(heuristic, question);
  else
    AskAndBuildSmallTables(heuristic, question);
}

void TForm1::AskAndBuildSmallTables(const HeuristicInfo& heuristic, const QString& question) {
  // The window asks when the first table of the set is not loaded.
  if (TableLoaded(heuristic.tables[0])) return;
  if (questions_->Confirm(this, question, BuildQuestionDetail(heuristic.Tables()))) {
    BeginTableWork(PlanFor(heuristic.Tables(), true));
    Guarded([&] {
      for (TableId id : heuristic.Tables()) {
        const TileGroup g = GroupOf(id);
        LoadOrBuildPatternDatabase(PatternTable(id), g.first, g.last, false);
      }
    });
    EndTableWork();
    Heuristic->Button(kWalkingDistanceItem)->setFocus();
  } else {
    FallBackToWalkingDistance();
  }
}

void TForm1::AskAndBuildLargeTables(const HeuristicInfo& heuristic, const QString& question) {
  const std::span<const TableId> pair = heuristic.Tables();
  for (TableId id : pair)
    if (TableAbsent(id)) {
      questions_->ShowError(this, kNoMemoryFor78);
      FallBackToWalkingDistance();
      return;
    }
  if (DefaultTables().Ready(heuristic.kind)) return;
  if (!questions_->Confirm(this, question, BuildQuestionDetail(pair))) {
    FallBackToWalkingDistance();
    return;
  }
  // The larger table first: a system without the memory for its build says
  // so before the smaller one has taken a minute.
  std::vector<TableId> order(pair.begin(), pair.end());
  std::sort(order.begin(), order.end(),
            [](TableId a, TableId b) { return Table(a).bytes > Table(b).bytes; });
  std::vector<TableOutcome> outcomes;
  BeginTableWork(PlanFor(order, true));
  const bool ran = Guarded([&] { outcomes = DefaultTables().Build(order, DefaultEvents()); });
  EndTableWork();
  if (!ran) return;
  bool failed = false;
  for (const TableOutcome& outcome : outcomes) {
    if (outcome.state == TableState::kOutOfMemory) questions_->ShowError(this, kNoMemoryFor78);
    failed |= !outcome.Ok();
  }
  if (failed) {
    // A failed build leaves the pair unusable for the rest of the process.
    ReleaseLargeTables();
    FallBackToWalkingDistance();
  }
}

void TForm1::FallBackToWalkingDistance() {
  // The focus stays on the item that was chosen, so that the arrow keys go
  // on from there to the next item (which they then focus without choosing
  // it) rather than back to the walking distance, from where the next item
  // down is the one just declined.
  Heuristic->SetItemIndex(kWalkingDistanceItem);
}

QString TForm1::BuildTimeText(std::span<const TableId> tables) {
  // The plan's weights are seconds on two cores; generating goes faster
  // with more.
  double seconds = 0;
  const double cores = qMax(2, QThread::idealThreadCount());
  const TableWorkPlan plan = PlanFor(tables, true);
  for (const TableWorkPlan::Step& step : plan.Steps())
    seconds += step.phase == TablePhase::kGenerating ? step.weight * 2 / cores : step.weight;
  if (seconds < 10) return QStringLiteral("a few seconds");
  if (seconds < 90) return QStringLiteral("about %1 seconds").arg(qRound(seconds / 10) * 10);
  return QStringLiteral("about %1 minutes").arg(qMax(2, qRound(seconds / 60)));
}

QString TForm1::BuildQuestionDetail(std::span<const TableId> tables) {
  // The question is the design's, written for the computers of its day:
  // this corrects its time and, where the folder cannot be written, its
  // promise to save. The folder stands on a line of its own.
  const QString time = QStringLiteral("On this computer: %1").arg(BuildTimeText(tables));
  const QString problem = TableFolderProblem();
  if (!problem.isEmpty())
    return time + QStringLiteral(
                      ", but nothing can be saved:\n%1\nThe tables are kept until the program "
                      "ends and built again at every start; set TESSARION_TABLES to a folder "
                      "you can write in to keep them.")
                      .arg(problem);
  return time + QStringLiteral(
                    ".\nThe tables are saved in the folder\n%1\nand read from there at later "
                    "starts.")
                    .arg(TableFolderText());
}

void TForm1::SolNumClick() {
  // A running solve takes the new mode at its next goal leaf.
  DefaultControl.solutions = static_cast<SolutionMode>(SolNum->ItemIndex());
  ShowSearchdepthTip();
  // "One solution" enables "Apply Solution" when the last solution belongs to
  // the board; a running solve sets it when it ends.
  UpdateCommands();
}

void TForm1::Button2Click() { RunBenchmark(1000); }

void TForm1::RunBenchmark(int count) {
  if (solveRunning_ || tableWork_ > 0 || !startupFinished_) return;
  solveRunning_ = true;
  solution_.reset();
  std::int64_t total = 0;
  const std::int64_t frequency = PerformanceFrequency();
  const bool ran = Guarded([&] {
    for (int i = 0; i < count; ++i) {
      tessarion::Board board{};
      RandomBoard(board, SelectedGoal());
      SolveBoard(board, SelectedGoal(), static_cast<HeuristicKind>(Heuristic->ItemIndex()));
      total += SearchState.StopTime - SearchState.StartTime;
    }
  });
  solveRunning_ = false;
  UpdateCommands();
  if (ran) AddMemoLine(QString::number(total * 1000 / frequency));
}

}  // namespace tessarion::app
