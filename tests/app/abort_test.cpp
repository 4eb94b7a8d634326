// A long solve: what is disabled and refused (with a notice on the board)
// while it runs, and "Abort" clicked, or Escape pressed, through the solve's
// event handling.
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"

namespace tessarion::app::testing {

class TestAbort : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void abortFromATimer();
  void escapeAborts();

 private:
  std::unique_ptr<WindowUnderTest> window_;
};

void TestAbort::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
  QVERIFY(QTest::qWaitForWindowActive(&window_->form));
}

void TestAbort::abortFromATimer() {
  TForm1& form = window_->form;
  form.Heuristic->SetItemIndex(0);  // Manhattan: this position takes very long
  QVERIFY(form.SetPositionText(QStringLiteral("0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1")));
  const Board solved = form.Board;

  struct DuringTheSolve {
    bool ran = false;
    QString caption;
    bool randomEnabled = true, applyEnabled = true, typeEnabled = true, heuristicEnabled = true;
    bool solNumEnabled = false, applyAfterModeChange = true;
    Board afterClick{}, afterDrop{}, afterPaste{}, afterKey{}, afterUndo{};
    bool dropAccepted = true;
    QString noticeBefore, noticeAfterClick;
    int errors = -1;
    QString lastLineAfterAbort;
  } seen;
  QTimer::singleShot(300, &form, [&] {
    seen.ran = true;
    seen.caption = form.ButtonSolve->text();
    seen.randomEnabled = form.BRandom->isEnabled();
    seen.applyEnabled = form.ApplySolution->isEnabled();
    seen.typeEnabled = form.Type->isEnabled();
    seen.heuristicEnabled = form.Heuristic->isEnabled();
    seen.solNumEnabled = form.SolNum->isEnabled();
    // Choosing a mode does not enable "Apply Solution" in the middle of a run.
    form.SolNum->SetItemIndex(1);
    form.SolNum->SetItemIndex(0);
    seen.applyAfterModeChange = form.ApplySolution->isEnabled();
    // The board stays as it is: tile 12 lies beside the blank. The board
    // says why.
    seen.noticeBefore = form.Panel1->Notice();
    QTest::mouseClick(form.TileImages[12], Qt::LeftButton, {}, QPoint(30, 30));
    seen.afterClick = form.Board;
    seen.noticeAfterClick = form.Panel1->Notice();
    QTest::keyClick(form.Panel1, Qt::Key_Left);
    seen.afterKey = form.Board;
    form.Undo();
    seen.afterUndo = form.Board;
    seen.dropAccepted =
        SendDragAndDrop(form.TileImages[1], QPoint(30, 30), TForm1::TileMimeData(12));
    seen.afterDrop = form.Board;
    QGuiApplication::clipboard()->setText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0"));
    QTest::keySequence(&form, QKeySequence::Paste);
    seen.afterPaste = form.Board;
    seen.errors = static_cast<int>(window_->questions.errors.size());
    QTest::mouseClick(form.ButtonSolve, Qt::LeftButton);
    seen.lastLineAfterAbort = form.MemoLines().last();
  });
  const QStringList log = ClickSolve(form);

  QVERIFY(seen.ran);
  QCOMPARE(seen.caption, QStringLiteral("Abort"));
  QVERIFY(!seen.randomEnabled);
  QVERIFY(!seen.applyEnabled);
  QVERIFY(!seen.typeEnabled);
  QVERIFY(!seen.heuristicEnabled);
  QVERIFY(seen.solNumEnabled);
  QVERIFY(!seen.applyAfterModeChange);
  QVERIFY(seen.noticeBefore.isEmpty());
  QCOMPARE(seen.noticeAfterClick,
           QStringLiteral("The board stays as it is while the search runs."));
  QCOMPARE(seen.afterClick, solved);
  QCOMPARE(seen.afterKey, solved);
  QCOMPARE(seen.afterUndo, solved);
  QCOMPARE(seen.errors, 0);
  QVERIFY(!form.Timer1->isActive());
  QVERIFY(!seen.dropAccepted);
  QCOMPARE(seen.afterDrop, solved);
  QCOMPARE(seen.afterPaste, solved);
  QCOMPARE(seen.lastLineAfterAbort, QStringLiteral("aborted"));

  // The run's closing line is not written and no statistics are shown.
  QCOMPARE(log.size(), 3);
  QCOMPARE(log.last(), QStringLiteral("aborted"));
  QVERIFY(form.Time->text().isEmpty());
  QVERIFY(form.Nodes->text().isEmpty());
  bool isNumber = false;
  QVERIFY(form.Searchdepth->text().toInt(&isNumber) > 0);
  QVERIFY(isNumber);
  QVERIFY(form.Engine().LastResult().nodes > 0);
  // Back to idle; an aborted run has no solution to apply.
  QCOMPARE(form.ButtonSolve->text(), QStringLiteral("Solve!"));
  QVERIFY(form.BRandom->isEnabled());
  QVERIFY(!form.ApplySolution->isEnabled());
  QVERIFY(form.Type->isEnabled());
  QVERIFY(form.Heuristic->isEnabled());
  QVERIFY(!form.SolveRunning());
  QCOMPARE(form.Board, solved);
  QVERIFY(window_->questions.errors.isEmpty());
}

void TestAbort::escapeAborts() {
  // Escape aborts the search wherever the focus is, as "Abort" does.
  TForm1& form = window_->form;
  form.Heuristic->SetItemIndex(0);
  QVERIFY(form.SetPositionText(QStringLiteral("0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1")));
  form.Panel1->setFocus();
  bool ran = false;
  QTimer::singleShot(300, &form, [&] {
    ran = form.SolveRunning();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  const QStringList log = ClickSolve(form);
  QVERIFY(ran);
  QCOMPARE(log.last(), QStringLiteral("aborted"));
  QVERIFY(!form.SolveRunning());
  QCOMPARE(form.ButtonSolve->text(), QStringLiteral("Solve!"));
  QVERIFY(form.Time->text().isEmpty());
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestAbort)
#include "abort_test.moc"
