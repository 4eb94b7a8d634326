// "Solve!": the log lines of a run, the statistics fields, the depth in both
// solution modes, an unsolvable board, and the hidden benchmark's reports.
#include <memory>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "form_fixture.h"

namespace tessarion::app::testing {

namespace {

// Plays a move line "| t1 | t2 | ... | " on the board, each tile sliding into
// the blank beside it. Returns false when a tile has no blank beside it.
bool PlayMoveLine(Board& board, const QString& line) {
  // The text "| 11 | 15 | " splits into " 11 ", " 15 " and a last field of one blank, which is no
  // number and is skipped below.
  for (const QString& field : line.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int tile = field.trimmed().toInt(&ok);
    if (!ok) continue;
    // The number has to be on the board, as the search runs until it finds it.
    int cell = 0;
    while (board[cell] != tile) ++cell;
    int blank = 0;
    while (board[blank] != 0) ++blank;
    // The squared distance in rows and columns is 1 just for cells that share an edge. Cells 14
    // and 10 give 1 + 0 = 1; a diagonal gives 2; cells 3 and 4, next to each other by number but
    // on different rows, give 1 + 9 = 10.
    const int distance = (cell / 4 - blank / 4) * (cell / 4 - blank / 4) +
                         (cell % 4 - blank % 4) * (cell % 4 - blank % 4);
    // The moves before the bad one stay played on the caller's board.
    if (distance != 1) return false;
    std::swap(board[cell], board[blank]);
  }
  return true;
}

}  // namespace

class TestSolve : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void solve_data();
  void solve();
  void benchmarkReportsItsOwnBoard();

 private:
  std::unique_ptr<WindowUnderTest> window_;
};

void TestSolve::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
}

void TestSolve::solve_data() {
  QTest::addColumn<QString>("position");
  // Goal, heuristic and mode are item indexes of the radio groups: goal 0 has the blank at the
  // upper left and 1 at the lower right, heuristic 0 is Manhattan and 1 walking distance, mode 0
  // asks for one solution and 1 for all.
  QTest::addColumn<int>("goal");
  QTest::addColumn<int>("heuristic");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QStringList>("log");
  QTest::addColumn<QString>("nodes");
  QTest::addColumn<QString>("depth");

  const QString dashes = QString(170, QLatin1Char('-'));
  const QString twentyMoves = QStringLiteral(
      "| 15 | 14 | 13 | 9 | 11 | 6 | 5 | 13 | 14 | 15 | 10 | 11 | 6 | 5 | 9 | 10 | 11 | 7 | 8 | "
      "12 | ");
  const QString twentyMoveBoard = QStringLiteral("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12");
  const QString twoMoveBoard = QStringLiteral("1 2 3 4 5 6 7 8 9 10 0 12 13 14 11 15");

  // This row and the next expect the same moves and differ in the nodes, 108 against 262. The
  // counts are exact, so a change in how the search expands nodes shows here even if the solution
  // stays right.
  QTest::newRow("20 moves, walking distance")
      << twentyMoveBoard << 1 << 1 << 0
      << QStringList{"", dashes, dashes, "20 moves:", twentyMoves, dashes} << "108"
      << "20";
  QTest::newRow("20 moves, Manhattan")
      << twentyMoveBoard << 1 << 0 << 0
      << QStringList{"", dashes, dashes, "20 moves:", twentyMoves, dashes} << "262"
      << "20";
  // All solutions: the run ends two moves past the optimum, and the depth
  // shown is the optimal one.
  QTest::newRow("two moves, all solutions, Manhattan")
      << twoMoveBoard << 1 << 0 << 1
      << QStringList{"", dashes, dashes, "2 moves:", "| 11 | 15 | ", dashes} << "89"
      << "8";
  QTest::newRow("two moves, all solutions, walking distance")
      << twoMoveBoard << 1 << 1 << 1
      << QStringList{"", dashes, dashes, "2 moves:", "| 11 | 15 | ", dashes} << "88"
      << "8";
  QTest::newRow("one move") << "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15" << 1 << 1 << 0
                            << QStringList{"", dashes, dashes, "1 move:", "| 15 | ", dashes} << "1"
                            << "1";
  // The blank starts at cell 7, below tile 7. Tile 7 moves down, then 3, 2 and 1 move right, which
  // leaves the blank in cell 0.
  QTest::newRow("upper left goal")
      << "1 2 3 7 4 5 6 0 8 9 10 11 12 13 14 15" << 0 << 1 << 0
      << QStringList{"", dashes, dashes, "4 moves:", "| 7 | 3 | 2 | 1 | ", dashes} << "4"
      << "4";
  // Two tiles exchanged: nothing is searched.
  QTest::newRow("unsolvable") << "1 2 3 4 5 6 7 8 9 10 11 12 13 15 14 0" << 1 << 1 << 0
                              << QStringList{"", dashes} << "-----"
                              << "unsolvable";
}

void TestSolve::solve() {
  QFETCH(QString, position);
  QFETCH(int, goal);
  QFETCH(int, heuristic);
  QFETCH(int, mode);
  QFETCH(QStringList, log);
  QFETCH(QString, nodes);
  QFETCH(QString, depth);

  TForm1& form = window_->form;
  form.Type->SetItemIndex(goal);
  form.Heuristic->SetItemIndex(heuristic);
  form.SolNum->SetItemIndex(mode);
  QVERIFY(form.SetPositionText(position));
  // Kept to show at the end that solving reports the moves without playing them.
  const Board solved = form.Board;

  QCOMPARE(ClickSolve(form), log);
  QCOMPARE(form.Nodes->text(), nodes);
  QCOMPARE(form.Searchdepth->text(), depth);
  if (depth == QStringLiteral("unsolvable")) {
    QCOMPARE(form.Time->text(), QStringLiteral("-----"));
  } else {
    bool isNumber = false;
    // The time varies from run to run, so its form is checked, not its value. A text that is no
    // number converts to 0 and would pass this line, which is why the flag is checked too.
    QVERIFY(form.Time->text().toLongLong(&isNumber) >= 0);
    QVERIFY(isNumber);
  }
  // Back to idle; "Apply Solution" only in one-solution mode, for a solution.
  QCOMPARE(form.ButtonSolve->text(), QStringLiteral("Solve!"));
  QVERIFY(form.BRandom->isEnabled());
  QVERIFY(form.Type->isEnabled());
  QVERIFY(form.Heuristic->isEnabled());
  QCOMPARE(form.ApplySolution->isEnabled(), mode == 0 && depth != QStringLiteral("unsolvable"));
  QVERIFY(!form.SolveRunning());
  QCOMPARE(form.Board, solved);
  QVERIFY(window_->questions.errors.isEmpty());
}

void TestSolve::benchmarkReportsItsOwnBoard() {
  TForm1& form = window_->form;
  // Item 1 is the lower right goal, which has to match the kLowerRight used below to rebuild the
  // board.
  form.Type->SetItemIndex(1);
  form.Heuristic->SetItemIndex(1);
  form.SolNum->SetItemIndex(0);
  const Board shown = form.Board;
  // The log may already hold lines of earlier solves; what follows this count belongs to the
  // benchmark.
  const qsizetype before = form.MemoLines().size();

  // Seeding right before the run makes its random board the first one for seed 3, the same that
  // PositionGenerator(3, kLowerRight) gives below.
  form.Engine().SeedRandom(3);
  form.RunBenchmark(1);

  // The reported moves solve the benchmark's random board, not the one shown.
  const QStringList lines = form.MemoLines().mid(before);
  // Guards the reads from the end of the list: the last line has to be a number, the one before it
  // the moves.
  QVERIFY(lines.size() >= 4);
  bool isNumber = false;
  QVERIFY(lines.last().toLongLong(&isNumber) >= 0);
  QVERIFY(isNumber);
  QVERIFY(lines[lines.size() - 2].startsWith(QStringLiteral("| ")));
  Board board = PositionGenerator(3, kLowerRight).Next();
  // Two checks together prove the solution: each move is a legal slide, and the board they lead to
  // is the goal.
  QVERIFY(PlayMoveLine(board, lines[lines.size() - 2]));
  QCOMPARE(board, GoalBoard(kLowerRight));
  QCOMPARE(form.Board, shown);
  QVERIFY(window_->questions.errors.isEmpty());
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestSolve)
#include "solve_test.moc"
