// Solve/Abort with its statistics, the choice of heuristic with the building
// of missing tables, the solution mode and the hidden benchmark.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "heuristic_items.h"
#include "main_window.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

const QString kAbortCaption = QStringLiteral("Abort");
const QString kSolveCaption = QStringLiteral("Solve!");

const QString kNoMemoryFor78 = QStringLiteral(
    "You do not have enough memory to use this heuristics.\n"
    "You must have at least Windows 64 bit with 6 GB of RAM.");

// What the window asks before it builds the tables of a heuristic.
QString BuildQuestion(HeuristicKind kind) {
  if (const std::string_view asked = Item(kind).buildQuestion; !asked.empty())
    return QString::fromUtf8(asked.data(), static_cast<qsizetype>(asked.size()));
  // A heuristic of later days: its tables and their size, in the same words.
  std::size_t bytes = 0;
  for (const TableId id : tessarion::Heuristic(kind).Tables()) bytes += Table(id).bytes;
  return QStringLiteral(
             "The first time you use this heuristcs some tables of about %1 MB will be created "
             "and saved to your hard disk.\nContinue?")
      .arg(qMax<qint64>(1, qRound64(static_cast<double>(bytes) / 1e6)));
}

constexpr int kWalkingDistanceItem = static_cast<int>(HeuristicKind::kWalkingDistance);

// The positions a list of moves passes through from `start`, `start` first.
// A move whose tile has no blank beside it ends the list.
std::vector<tessarion::Board> PositionsOnTheWay(tessarion::Board board,
                                                const std::vector<int>& moves) {
  std::vector<tessarion::Board> path{board};
  for (int tile : moves) {
    if (!SlideTile(board, tile)) break;
    path.push_back(board);
  }
  return path;
}

}  // namespace

void TForm1::ButtonSolveClick() {
  // A. This click came through the running solve's event handling: stop it.
  if (QString(ButtonSolve->text()).remove(QLatin1Char('&')) == kAbortCaption) {
    engine_.Control().abort = true;
    ButtonSolve->setText(kSolveCaption);
    events_.Note({LogKind::kSolveAborted});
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
  engine_.Control().solutions = static_cast<SolutionMode>(SolNum->ItemIndex());

  // B4-B6.
  events_.Note({LogKind::kSolveStarted});
  int rc = 0;
  const bool ran = Guarded([&] {
    rc = engine_.SolveBoard(*positionBeingSolved_, SelectedGoal(),
                            static_cast<HeuristicKind>(Heuristic->ItemIndex()));
  });

  // B7. The statistics.
  if (!ran) {
    // The failure has been shown; no statistics.
  } else if (rc == Pruntables::kUnsolvable) {
    Time->setText(QStringLiteral("-----"));
    Nodes->setText(QStringLiteral("-----"));
    Searchdepth->setText(QStringLiteral("unsolvable"));
  } else if (const SolveResult::Outcome outcome = engine_.LastResult().outcome;
             outcome != SolveResult::Outcome::kAborted &&
             outcome != SolveResult::Outcome::kTablesChanged) {
    Time->setText(QString::number(engine_.LastResult().Milliseconds()));
    Nodes->setText(QString::number(engine_.LastResult().nodes));
    Searchdepth->setText(
        QString::number(ShownDepth(rc, static_cast<SolutionMode>(SolNum->ItemIndex()))));
    events_.Note({LogKind::kSolveEnded});
    // The last solution reported, in the order of play, with the positions
    // it passes through.
    const auto& solutions = engine_.LastResult().solutions;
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
  const int item = Heuristic->ItemIndex();
  const HeuristicInfo& heuristic = tessarion::Heuristic(static_cast<HeuristicKind>(item));
  if (heuristic.tableCount == 0) return;  // no files needed
  const QString question = BuildQuestion(heuristic.kind);
  const bool asked = IsLargeTable(heuristic.tables[0])
                         ? AskAndBuildLargeTables(heuristic, question)
                         : AskAndBuildSmallTables(heuristic, question);
  // Answered either way, built or failed, the keyboard focus is on the item
  // chosen (a build disables the list, which sent it to the board), so that
  // the arrow keys and Space go on from there.
  if (asked && Heuristic->Button(item)->isEnabled())
    Heuristic->Button(item)->setFocus(Qt::OtherFocusReason);
}

bool TForm1::AskAndBuildSmallTables(const HeuristicInfo& heuristic, const QString& question) {
  // The window asks when the first table of the set is not loaded.
  if (engine_.TableLoaded(heuristic.tables[0])) return false;
  if (questions_->Confirm(this, question, BuildQuestionDetail(heuristic.Tables()))) {
    BeginTableWork(PlanFor(heuristic.Tables(), true));
    Guarded([&] {
      for (TableId id : heuristic.Tables()) engine_.LoadOrBuildPatternDatabase(id, false);
    });
    EndTableWork();
  } else {
    FallBackToWalkingDistance();
  }
  return true;
}

bool TForm1::AskAndBuildLargeTables(const HeuristicInfo& heuristic, const QString& question) {
  const std::span<const TableId> pair = heuristic.Tables();
  for (TableId id : pair)
    if (engine_.TableAbsent(id)) {
      questions_->ShowError(this, kNoMemoryFor78);
      FallBackToWalkingDistance();
      return true;
    }
  if (engine_.Tables().Ready(heuristic.kind)) return false;
  if (!questions_->Confirm(this, question, BuildQuestionDetail(pair))) {
    FallBackToWalkingDistance();
    return true;
  }
  // The larger table first: a system without the memory for its build says
  // so before the smaller one has taken a minute.
  std::vector<TableId> order(pair.begin(), pair.end());
  std::sort(order.begin(), order.end(),
            [](TableId a, TableId b) { return Table(a).bytes > Table(b).bytes; });
  std::vector<TableOutcome> outcomes;
  BeginTableWork(PlanFor(order, true));
  const bool ran = Guarded([&] { outcomes = engine_.BuildTables(order); });
  EndTableWork();
  if (!ran) return true;
  bool failed = false;
  for (const TableOutcome& outcome : outcomes) {
    if (outcome.state == TableState::kOutOfMemory) questions_->ShowError(this, kNoMemoryFor78);
    failed |= !outcome.Ok();
  }
  if (failed) {
    // A failed build leaves the pair unusable for the rest of the process.
    engine_.ReleaseLargeTables();
    FallBackToWalkingDistance();
  }
  return true;
}

void TForm1::FallBackToWalkingDistance() {
  // The focus stays on the item that was chosen (HeuristicClick), so that
  // the arrow keys go on from there to the next item (which they then focus
  // without choosing it) rather than back to the walking distance, from
  // where the next item down is the one just declined.
  Heuristic->SetItemIndex(kWalkingDistanceItem);
}

QString TForm1::BuildTimeText(std::span<const TableId> tables) const {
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

QString TForm1::BuildQuestionDetail(std::span<const TableId> tables) const {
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
  engine_.Control().solutions = static_cast<SolutionMode>(SolNum->ItemIndex());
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
  std::int64_t nanoseconds = 0;
  const bool ran = Guarded([&] {
    for (int i = 0; i < count; ++i) {
      tessarion::Board board{};
      engine_.RandomBoard(board, SelectedGoal());
      engine_.SolveBoard(board, SelectedGoal(), static_cast<HeuristicKind>(Heuristic->ItemIndex()));
      nanoseconds += engine_.LastResult().nanoseconds;
    }
  });
  solveRunning_ = false;
  UpdateCommands();
  if (ran) events_.Note({.kind = LogKind::kBenchmarkTime, .number = nanoseconds / 1'000'000});
}

}  // namespace tessarion::app
