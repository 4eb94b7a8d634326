// Closing the window: "Do you really want to quit?" answered No leaves
// everything as it was; Yes ends the process at once with status 0, even in
// the middle of a solve.
#include <cstdio>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"

namespace tessarion::app::testing {

namespace {

const char* const kQuitDuringASolve = "--quit-during-a-solve";

// Everything a user sees that the close question might change.
struct Snapshot {
  Board board;
  QStringList log;
  QStringList fields;
  QList<int> selections;
  QList<bool> enabled;
  QString caption;
  bool visible;

  explicit Snapshot(TForm1& form)
      : board(form.Board),
        log(form.MemoLines()),
        selections{form.Heuristic->ItemIndex(), form.Type->ItemIndex(), form.SolNum->ItemIndex()},
        enabled{form.ButtonSolve->isEnabled(), form.BRandom->isEnabled(),
                form.ApplySolution->isEnabled(), form.Type->isEnabled(),
                form.Heuristic->isEnabled()},
        caption(form.ButtonSolve->text()),
        visible(form.isVisible()) {
    for (QLineEdit* edit : {form.Time, form.Nodes, form.Searchdepth, form.ManhattanDist,
                            form.WalkingDist, form.WD555Dist, form.WD663Dist, form._78Dist})
      fields << edit->text();
  }
  bool operator==(const Snapshot&) const = default;
};

// The child process: a window whose quit question is answered Yes while a
// long solve runs. Prints what happened; the exit status tells the rest.
int QuitDuringASolve() {
  WindowUnderTest window;
  window.questions.quitAnswer = true;
  if (!StartForm(window.form)) return 2;
  window.form.Heuristic->SetItemIndex(0);
  window.form.SetPositionText(QStringLiteral("0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1"));
  QTimer::singleShot(200, &window.form, [&window] {
    std::puts("closing");
    std::fflush(stdout);
    window.form.close();
    std::puts("still running");
  });
  window.form.ButtonSolveClick();
  std::puts("solve returned");
  return 3;
}

}  // namespace

class TestQuit : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void noLeavesEverythingAsItWas();
  void yesEndsTheProcessAtOnce();
};

void TestQuit::noLeavesEverythingAsItWas() {
  WindowUnderTest window;
  QVERIFY(StartForm(window.form));
  TForm1& form = window.form;
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12")));
  ClickSolve(form);
  form.Type->SetItemIndex(1);
  const Snapshot before(form);

  QVERIFY(!form.close());
  QCOMPARE(window.questions.quitQuestions, 1);
  QVERIFY(Snapshot(form) == before);

  // A later activation does not run the start-up again.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&form, &activate);
  form.FormActivate();
  QVERIFY(Snapshot(form) == before);

  QVERIFY(!form.close());
  QCOMPARE(window.questions.quitQuestions, 2);
  QVERIFY(Snapshot(form) == before);
}

void TestQuit::yesEndsTheProcessAtOnce() {
  QProcess child;
  // The process ends without releasing anything, on purpose: a leak checker
  // in a sanitizer build must not turn that into a failure.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
  // Its working folder, which it cannot remove, lies in one of this
  // process, removed at the end.
  QTemporaryDir temporary;
  QVERIFY(temporary.isValid());
  environment.insert(QStringLiteral("TMPDIR"), temporary.path());
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kQuitDuringASolve)});
  QVERIFY(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
  QCOMPARE(child.exitStatus(), QProcess::NormalExit);
  QCOMPARE(child.exitCode(), 0);
  QCOMPARE(output, QStringLiteral("closing\n"));
}

}  // namespace tessarion::app::testing

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], tessarion::app::testing::kQuitDuringASolve) == 0)
    return tessarion::app::testing::QuitDuringASolve();
  tessarion::app::testing::TestQuit test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "quit_test.moc"
