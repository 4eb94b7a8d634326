// "Apply Solution": the last solution played back on the board, one slide
// after the other, ending on the goal.
#include <memory>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "form_fixture.h"
#include "search/search_state.h"

namespace tessarion::app::testing {

class TestPlayback : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void nothingToPlay();
  void playsToTheGoal_data();
  void playsToTheGoal();

 private:
  std::unique_ptr<WindowUnderTest> window_;
};

void TestPlayback::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
}

void TestPlayback::nothingToPlay() {
  TForm1& form = window_->form;
  QCOMPARE(SolutionLength, 0);
  const Board before = form.Board;
  form.ApplySolutionClick();
  QCOMPARE(form.Board, before);
  QVERIFY(!form.Timer1->isActive());
}

void TestPlayback::playsToTheGoal_data() {
  QTest::addColumn<int>("goal");
  QTest::addColumn<QString>("position");
  QTest::newRow("lower right, 20 moves") << 1 << "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";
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
  // The handler returns once the last slide has begun.
  QVERIFY(form.Timer1->isActive());
  QVERIFY(WaitForSlide(form));
  disconnect(counter);

  QCOMPARE(form.Board, GoalBoard(goal));
  QCOMPARE(slides, SolutionLength);
  for (int c = 0; c < 16; ++c)
    if (form.Board[c] != 0) QCOMPARE(form.TileImages[form.Board[c]]->pos(), CellOrigin(c));
  QCOMPARE(form.ManhattanDist->text(), QStringLiteral("0"));
  QCOMPARE(form.WalkingDist->text(), QStringLiteral("0"));
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestPlayback)
#include "playback_test.moc"
