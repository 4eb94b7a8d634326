// "Apply Solution": the last solution played back on the board, one slide
// after the other, ending on the goal; only on the board it was found for;
// "Stop" or Escape while it plays, and the board waiting meanwhile; one step for Undo,
// and the focus on the board after a playback from the keyboard.
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"

namespace tessarion::app::testing {

namespace {

const char* const kTwentyMoves = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";
// Four moves from the goal: 6, 7, 11, 12.
const char* const kFourMoves = "1 2 3 4 5 0 6 8 9 10 7 11 13 14 15 12";

}  // namespace

class TestPlayback : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void nothingToPlay();
  void playsToTheGoal_data();
  void playsToTheGoal();
  void doubleClick();
  void stopAndGoOn_data();
  void stopAndGoOn();
  void boardWaitsDuringPlayback();
  void keyboardPlayback();
  void onlyForItsBoard_data();
  void onlyForItsBoard();

 private:
  // Solves a board in one-solution mode.
  void Solve(const char* position);
  // Waits until the playback has ended.
  bool WaitForPlayback();

  std::unique_ptr<WindowUnderTest> window_;
};

void TestPlayback::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
  QVERIFY(QTest::qWaitForWindowActive(&window_->form));
}

void TestPlayback::init() {
  TForm1& form = window_->form;
  QVERIFY(WaitForPlayback());
  QVERIFY(WaitForSlide(form));
  form.Type->SetItemIndex(1);
  form.SolNum->SetItemIndex(0);
}

void TestPlayback::Solve(const char* position) {
  TForm1& form = window_->form;
  QVERIFY(form.SetPositionText(QString::fromLatin1(position)));
  ClickSolve(form);
  QVERIFY(form.ApplySolution->isEnabled());
}

bool TestPlayback::WaitForPlayback() {
  TForm1& form = window_->form;
  return QTest::qWaitFor([&form] { return !form.PlaybackRunning() && !form.Timer1->isActive(); },
                         10000);
}

void TestPlayback::nothingToPlay() {
  TForm1& form = window_->form;
  QVERIFY(form.Engine().LastResult().solutions.empty());
  QVERIFY(!form.ApplySolution->isEnabled());
  const Board before = form.Board;
  form.ApplySolutionClick();
  QCOMPARE(form.Board, before);
  QVERIFY(!form.Timer1->isActive());
}

void TestPlayback::playsToTheGoal_data() {
  QTest::addColumn<int>("goal");
  QTest::addColumn<QString>("position");
  QTest::newRow("lower right, 20 moves") << 1 << kTwentyMoves;
  QTest::newRow("upper left, 4 moves") << 0 << "1 2 3 7 4 5 6 0 8 9 10 11 12 13 14 15";
}

void TestPlayback::playsToTheGoal() {
  QFETCH(int, goal);
  QFETCH(QString, position);
  TForm1& form = window_->form;
  form.Type->SetItemIndex(goal);
  QVERIFY(form.SetPositionText(position));
  ClickSolve(form);
  QVERIFY(form.ApplySolution->isEnabled());

  // Every move is a slide: count the tiles that start one.
  int slides = 0;
  TileImage* last = nullptr;
  QMetaObject::Connection counter = connect(form.Timer1, &QTimer::timeout, &form, [&] {
    if (form.SlidingTile != last) ++slides;
    last = form.SlidingTile;
  });
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  // The first slide has begun; the button stops the playback meanwhile.
  QVERIFY(form.Timer1->isActive());
  QCOMPARE(form.ApplySolution->text(), QStringLiteral("Stop"));
  QVERIFY(form.ApplySolution->isEnabled());
  QVERIFY(WaitForSlide(form));
  disconnect(counter);

  QCOMPARE(form.Board, GoalBoard(static_cast<GoalOrientation>(goal)));
  QCOMPARE(slides, form.Engine().LastResult().length);
  for (int c = 0; c < 16; ++c)
    if (form.Board[c] != 0) QCOMPARE(form.TileImages[form.Board[c]]->pos(), CellOrigin(c));
  QCOMPARE(form.ManhattanDist->text(), QStringLiteral("0"));
  QCOMPARE(form.WalkingDist->text(), QStringLiteral("0"));
  // Nothing is left to play on the goal.
  QVERIFY(!form.PlaybackRunning());
  QCOMPARE(form.ApplySolution->text(), QStringLiteral("Apply Solution"));
  QVERIFY(!form.ApplySolution->isEnabled());
}

void TestPlayback::doubleClick() {
  TForm1& form = window_->form;
  Solve(kFourMoves);
  // The second click of a double-click neither plays the moves again nor
  // stops them.
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  QVERIFY(form.PlaybackRunning());
  QVERIFY(WaitForPlayback());
  QCOMPARE(form.Board, GoalBoard(kLowerRight));
}

void TestPlayback::stopAndGoOn_data() {
  QTest::addColumn<bool>("escape");
  QTest::newRow("Stop") << false;
  QTest::newRow("Escape") << true;
}

void TestPlayback::stopAndGoOn() {
  QFETCH(bool, escape);
  TForm1& form = window_->form;
  Solve(kTwentyMoves);
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  if (escape) {
    // At once, on the board: Escape is no second click of a double-click.
    form.Panel1->setFocus();
    QTest::keyClick(form.Panel1, Qt::Key_Escape);
  } else {
    QTest::qWait(QTest::mouseDoubleClickInterval + 100);
    QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  }

  // The slide on its way ends; the board stays on the solution's way, and
  // "Apply Solution" plays the rest of it.
  QVERIFY(!form.PlaybackRunning());
  QCOMPARE(form.ApplySolution->text(), QStringLiteral("Apply Solution"));
  QVERIFY(WaitForSlide(form));
  QVERIFY(form.Board != MakeBoard(kTwentyMoves));
  QVERIFY(form.Board != GoalBoard(kLowerRight));
  QVERIFY(form.ApplySolution->isEnabled());
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);
  QVERIFY(WaitForPlayback());
  QCOMPARE(form.Board, GoalBoard(kLowerRight));
}

void TestPlayback::boardWaitsDuringPlayback() {
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  const Board earlier = MakeBoard("1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15");
  ShowBoard(form, earlier);
  Solve(kTwentyMoves);
  QTest::mouseClick(form.ApplySolution, Qt::LeftButton);

  // The commands that would change the board are disabled; the board itself
  // refuses clicks, drags, keys, pasted positions and undo, and says why.
  QVERIFY(!form.BRandom->isEnabled());
  QVERIFY(!form.Type->isEnabled());
  QVERIFY(!form.Heuristic->isEnabled());
  QVERIFY(!form.ButtonSolve->isEnabled());
  QTest::mouseClick(form.BRandom, Qt::LeftButton);
  QTest::mouseClick(form.Type->Button(0), Qt::LeftButton);
  QTest::mouseClick(form.ButtonSolve, Qt::LeftButton);
  const QString notice = QStringLiteral("The solution is playing; \"Stop\" ends it.");
  QVERIFY(form.Panel1->Notice().isEmpty());
  for (int tile : {1, 12, 15}) {
    QTest::mouseClick(form.TileImages[tile], Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(form.Panel1->Notice(), notice);
  }
  QVERIFY(!SendDragAndDrop(form.TileImages[1], QPoint(30, 30), TForm1::TileMimeData(2)));
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
    QTest::keyClick(form.Panel1, key);
  QVERIFY(!form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0")));
  form.Undo();
  QVERIFY(questions.errors.isEmpty());

  QVERIFY(WaitForPlayback());
  QCOMPARE(form.Board, GoalBoard(kLowerRight));
  QCOMPARE(form.Type->ItemIndex(), 1);
  QVERIFY(form.BRandom->isEnabled());
  QVERIFY(form.Type->isEnabled());
  QVERIFY(form.ButtonSolve->isEnabled());
  // The playback is one step back, to the position solved, not one per
  // move; the next is the change by the user before it.
  form.Undo();
  QCOMPARE(form.Board, MakeBoard(kTwentyMoves));
  form.Undo();
  QCOMPARE(form.Board, earlier);
}

void TestPlayback::keyboardPlayback() {
  // Started from the keyboard, the playback leaves the focus on the board
  // when "Apply Solution" has nothing left to play, not on a read-out.
  TForm1& form = window_->form;
  Solve(kFourMoves);
  form.ApplySolution->setFocus();
  QTest::keyClick(form.ApplySolution, Qt::Key_Space);
  QVERIFY(form.PlaybackRunning());
  QVERIFY(form.ApplySolution->hasFocus());
  QVERIFY(WaitForPlayback());
  QCOMPARE(form.Board, GoalBoard(kLowerRight));
  QVERIFY(!form.ApplySolution->isEnabled());
  QCOMPARE(QApplication::focusWidget(), form.Panel1);
}

void TestPlayback::onlyForItsBoard_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("none") << "" << true;
  QTest::newRow("a click") << "click" << false;
  QTest::newRow("an arrow key") << "key" << false;
  QTest::newRow("a drop") << "drop" << false;
  QTest::newRow("a pasted position") << "paste" << false;
  QTest::newRow("Random") << "random" << false;
  QTest::newRow("Goal State") << "goal" << false;
  QTest::newRow("All solutions") << "all" << false;
  QTest::newRow("a click undone") << "click undo" << true;
  QTest::newRow("Random undone") << "random undo" << true;
  // The board is still on the solution's way: the rest of it plays.
  QTest::newRow("the first move by hand") << "first" << true;
  QTest::newRow("an aborted solve") << "abort" << false;
  QTest::newRow("an unsolvable board solved") << "unsolvable" << false;
}

void TestPlayback::onlyForItsBoard() {
  QFETCH(QString, change);
  QFETCH(bool, enabled);
  TForm1& form = window_->form;
  Solve(kFourMoves);

  const QStringList steps = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const QString& step : steps) {
    if (step == QLatin1String("click")) {
      QTest::mouseClick(form.TileImages[5], Qt::LeftButton, {},
                        QPoint(30, 30));  // beside the blank
    } else if (step == QLatin1String("key")) {
      QTest::keyClick(form.Panel1, Qt::Key_Down);  // tile 2 down
    } else if (step == QLatin1String("first")) {
      QTest::keyClick(form.Panel1, Qt::Key_Left);  // tile 6 left
    } else if (step == QLatin1String("drop")) {
      QVERIFY(SendDragAndDrop(form.TileImages[1], QPoint(30, 30), TForm1::TileMimeData(2)));
    } else if (step == QLatin1String("paste")) {
      QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15")));
    } else if (step == QLatin1String("random")) {
      QTest::mouseClick(form.BRandom, Qt::LeftButton);
    } else if (step == QLatin1String("goal")) {
      form.Type->Button(0)->click();
    } else if (step == QLatin1String("all")) {
      form.SolNum->Button(1)->click();
    } else if (step == QLatin1String("undo")) {
      form.Undo();
    } else if (step == QLatin1String("abort")) {
      // A long solve of another board, aborted, then the board back.
      QVERIFY(form.SetPositionText(QStringLiteral("0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1")));
      form.Heuristic->SetItemIndex(0);
      QTimer::singleShot(200, &form, [&form] { form.ButtonSolveClick(); });
      ClickSolve(form);
      form.Heuristic->SetItemIndex(1);
      QCOMPARE(form.MemoLines().last(), QStringLiteral("aborted"));
      QVERIFY(form.SetPositionText(QString::fromLatin1(kFourMoves)));
    } else if (step == QLatin1String("unsolvable")) {
      // The same board with two tiles exchanged, solved, then back.
      QVERIFY(form.SetPositionText(QStringLiteral("2 1 3 4 5 0 6 8 9 10 7 11 13 14 15 12")));
      ClickSolve(form);
      QCOMPARE(form.Searchdepth->text(), QStringLiteral("unsolvable"));
      QVERIFY(form.SetPositionText(QString::fromLatin1(kFourMoves)));
    }
  }
  QVERIFY(WaitForSlide(form));
  QCOMPARE(form.ApplySolution->isEnabled(), enabled);
  const Board before = form.Board;
  form.ApplySolutionClick();
  QCOMPARE(form.PlaybackRunning(), enabled);
  QVERIFY(WaitForPlayback());
  QCOMPARE(form.Board, enabled ? GoalBoard(kLowerRight) : before);
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestPlayback)
#include "playback_test.moc"
