// Choosing a pattern-database heuristic: the build questions answered No and
// Yes, with the folder they name (or why it cannot keep the tables, found by
// trying it); the focus on the chosen item after a build, done or failed; every
// item within reach of the arrow keys; the tables built into the working
// folder with their log lines and progress (which names the table the log
// names), the read-outs shown once the tables are there, and "Solve!"
// refused while they are built.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "form_fixture.h"
#include "tables/file_reading.h"
#include "tables/file_saving.h"
#include "tables/folder_rule.h"
#include "tables/leftover_files.h"
#include "tables/table_memory.h"

namespace tessarion::app::testing {

namespace {

const char* const kAsk555 =
    "The first time you use this heuristcs some tables of about 1.5 MB will be created and saved "
    "to your hard disk. This will take about 1 minute.\nContinue?";
const char* const kAsk636 =
    "The first time you use this heuristcs some tables of about 12 MB will be created and saved "
    "to your hard disk. This will take a few minutes.\nContinue?";
const char* const kAsk78 =
    "The first time you use this heuristcs some tables of about 570 MB will be created and saved "
    "to your hard disk. This will take several hours!\nWith this heuristics, random puzzles will "
    "be solved within less than 0.005s on average.\nContinue?";

const char* const kNoMemoryFor78 =
    "You do not have enough memory to use this heuristics.\nYou must have at least Windows 64 bit "
    "with 6 GB of RAM.";

}  // namespace

class TestHeuristicChoice : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void declined_data();
  void declined();
  void keyboardReachesEveryItem();
  void unwritableFolderSaid_data();
  void unwritableFolderSaid();
  void accepted();
  void builtTablesAskNoMore();
  void withoutMemory();

 private:
  std::unique_ptr<WindowUnderTest> window_;
};

void TestHeuristicChoice::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
  QVERIFY(QTest::qWaitForWindowActive(&window_->form));
}

void TestHeuristicChoice::declined_data() {
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("question");
  QTest::newRow("WD+555") << 2 << kAsk555;
  QTest::newRow("WD+636") << 3 << kAsk636;
  QTest::newRow("78") << 4 << kAsk78;
}

void TestHeuristicChoice::declined() {
  QFETCH(int, item);
  QFETCH(QString, question);
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  questions.questions.clear();
  questions.details.clear();
  questions.confirmAnswer = false;
  const QStringList log = form.MemoLines();

  QTest::mouseClick(form.Heuristic->Button(item), Qt::LeftButton);

  // One question; below the design's text, the time on this computer as
  // its correction, and the folder the tables would be saved in, on a line
  // of its own. No falls back to the walking distance and builds nothing.
  // The focus stays on the item chosen.
  QCOMPARE(questions.questions, QStringList{question});
  QCOMPARE(questions.details.size(), 1);
  const QStringList detail = questions.details[0].split(QLatin1Char('\n'));
  QVERIFY2(detail.value(0).startsWith(QStringLiteral("On this computer: ")) &&
               detail.contains(window_->form.TableFolderText()),
           qPrintable(questions.details[0]));
  QCOMPARE(form.Heuristic->ItemIndex(), 1);
  QVERIFY(form.Heuristic->Button(item)->hasFocus());
  QCOMPARE(form.MemoLines(), log);
  for (const char* file : {"p15", "p610", "p1115", "p16", "p79", "p1015", "p17", "p815"})
    QVERIFY2(!window_->folder.Has(QString::fromLatin1(file)), file);
  QVERIFY(questions.errors.isEmpty());
}

void TestHeuristicChoice::keyboardReachesEveryItem() {
  // The arrow keys only move the focus, from the chosen item too, and stop
  // at the ends; Space chooses the focused item. A declined build leaves
  // the focus on its item, so the keys go on from there. Tab, into the
  // group from either side, lands on the chosen item.
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  questions.questions.clear();
  questions.confirmAnswer = false;
  form.Heuristic->Button(1)->setFocus();
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focused;
    const char* question;  // nullptr: none
  };
  QRadioButton* const item[] = {form.Heuristic->Button(0), form.Heuristic->Button(1),
                                form.Heuristic->Button(2), form.Heuristic->Button(3),
                                form.Heuristic->Button(4), form.Heuristic->Button(5)};
  const Key keys[] = {
      {Qt::Key_Down, {}, item[2], nullptr},
      {Qt::Key_Down, {}, item[3], nullptr},
      {Qt::Key_Space, {}, item[3], kAsk636},
      {Qt::Key_Down, {}, item[4], nullptr},
      {Qt::Key_Space, {}, item[4], kAsk78},
      {Qt::Key_Down, {}, item[5], nullptr},
      {Qt::Key_Down, {}, item[5], nullptr},
      {Qt::Key_Up, {}, item[4], nullptr},
      {Qt::Key_Up, {}, item[3], nullptr},
      {Qt::Key_Up, {}, item[2], nullptr},
      {Qt::Key_Up, {}, item[1], nullptr},
      {Qt::Key_Up, {}, item[0], nullptr},
      {Qt::Key_Up, {}, item[0], nullptr},
      {Qt::Key_Right, {}, item[1], nullptr},
      {Qt::Key_Left, {}, item[0], nullptr},
      {Qt::Key_Tab, {}, form.Memo, nullptr},
      {Qt::Key_Backtab, Qt::ShiftModifier, item[1], nullptr},
      {Qt::Key_Backtab, Qt::ShiftModifier, form.Panel1, nullptr},
      {Qt::Key_Tab, {}, item[1], nullptr},
      {Qt::Key_Down, {}, item[2], nullptr},
      {Qt::Key_Space, {}, item[2], kAsk555},
  };
  for (const Key& k : keys) {
    questions.questions.clear();
    QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
    QCOMPARE(questions.questions, k.question ? QStringList{k.question} : QStringList{});
    QCOMPARE(QApplication::focusWidget(), k.focused);
    QCOMPARE(form.Heuristic->ItemIndex(), 1);
  }
}

void TestHeuristicChoice::unwritableFolderSaid_data() {
  // The table folder, with "@" for the test's own folder, and how the
  // question names it: "" where it promises to save there.
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("problem");
  QTest::newRow("a file in the way") << "@/not-a-folder/tables"
                                     << "@/not-a-folder is not a folder";
  // The kernel's folder makes no folder, not even for root.
  QTest::newRow("cannot be made") << "/proc/tessarion-tables/p"
                                  << "/proc/tessarion-tables cannot be made (";
  QTest::newRow("still to be made") << "@/new/tables"
                                    << "";
}

void TestHeuristicChoice::unwritableFolderSaid() {
  // The question tries the folder before it promises to save there: one
  // that cannot be made or written in is said before the build, as the
  // correction of the design's "saved to your hard disk"; the try leaves
  // nothing behind.
  QFETCH(QString, folder);
  QFETCH(QString, problem);
  folder.replace(QLatin1Char('@'), window_->folder.Path());
  problem.replace(QLatin1Char('@'), window_->folder.Path());
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  QFile blocker(window_->folder.Path() + QStringLiteral("/not-a-folder"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  form.Engine().SetTableFolder({folder.toStdString(), TableFolderSource::kGiven});
  questions.questions.clear();
  questions.details.clear();
  questions.confirmAnswer = false;
  form.Heuristic->Button(3)->click();
  form.Engine().SetTableFolder({});
  blocker.remove();

  QCOMPARE(questions.questions, QStringList{kAsk636});
  const QString detail = questions.details.value(0);
  QVERIFY2(detail.startsWith(QStringLiteral("On this computer: ")), qPrintable(detail));
  if (problem.isEmpty()) {
    QVERIFY2(detail.contains(QStringLiteral(".\nThe tables are saved in the folder\n") + folder +
                             QLatin1Char('\n')),
             qPrintable(detail));
  } else {
    // Said once, with the folder at the start of its line.
    QVERIFY2(detail.contains(QStringLiteral(", but nothing can be saved:\n") + problem) &&
                 detail.contains(QStringLiteral("built again at every start")) &&
                 detail.count(QStringLiteral("saved")) == 1,
             qPrintable(detail));
  }
  QCOMPARE(QDir(window_->folder.Path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
           QStringList());
  QCOMPARE(form.Heuristic->ItemIndex(), 1);
}

void TestHeuristicChoice::accepted() {
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  questions.questions.clear();
  questions.confirmAnswer = true;
  const qsizetype before = form.MemoLines().size();
  QSignalSpy progress(form.TableProgress, &QProgressBar::valueChanged);

  // Watch the window while the tables are built, and try to solve. The
  // progress names the table that the log names last, with the folder.
  bool watched = false;
  bool solveEnabled = false;
  bool solveStarted = false;
  QStringList outOfStep;
  const QRegularExpression tableLine(
      QStringLiteral("^(generating table|reading from file) (p\\d+)$"));
  QTimer watcher;
  watcher.setInterval(0);
  connect(&watcher, &QTimer::timeout, &form, [&] {
    if (!form.TableWorkRunning()) return;
    watched = true;
    solveEnabled |= form.ButtonSolve->isEnabled();
    form.ButtonSolveClick();
    solveStarted |= form.ButtonSolve->text() != QStringLiteral("Solve!");
    const QStringList log = form.MemoLines();
    const qsizetype at = log.lastIndexOf(tableLine);
    if (at < before) return;
    const QString label = form.TableProgressText->text();
    const QString table = tableLine.match(log[at]).captured(2);
    if (!label.startsWith(QStringLiteral("Table %1: ").arg(table)) ||
        !label.contains(QStringLiteral("\nin ")) || !form.TableProgressText->isVisible())
      outOfStep << table + QStringLiteral(" / ") + label;
  });
  watcher.start();
  form.Heuristic->Button(2)->click();
  watcher.stop();

  QCOMPARE(questions.questions, QStringList{kAsk555});
  QVERIFY(watched);
  QCOMPARE(outOfStep, QStringList());
  QVERIFY(!solveEnabled);
  QVERIFY(!solveStarted);
  QVERIFY(progress.count() > 0);
  QCOMPARE(progress.last().first().toInt(), 1000);
  QVERIFY(!form.TableProgress->isVisible());
  QVERIFY(form.ButtonSolve->isEnabled());
  QVERIFY(form.Heuristic->isEnabled());

  // The three tables are built and saved in the working folder, in order.
  const QStringList log = form.MemoLines().mid(before);
  qsizetype at = 0;
  for (const QString name : {"p15", "p610", "p1115"}) {
    for (const QString& line :
         QStringList{"generating table " + name, "saving file " + name, "done "}) {
      at = log.indexOf(line, at);
      QVERIFY2(at >= 0, qPrintable(line));
    }
    QCOMPARE(QFileInfo(window_->folder.Path() + '/' + name).size(), 524160);
  }
  QVERIFY(log.indexOf(QRegularExpression(QStringLiteral("^depth: 1   count:  \\d+$"))) > 0);
  QVERIFY(form.Engine().TableLoaded(TableId::k1to5) && form.Engine().TableLoaded(TableId::k6to10) &&
          form.Engine().TableLoaded(TableId::k11to15));
  // The read-out of the start board shows at once.
  QCOMPARE(form.WD555Dist->text(), QStringLiteral("0"));
  QCOMPARE(form.WD663Dist->text(), QStringLiteral("-1"));
  // The choice stays, and the focus is on its item again (the build had
  // sent it to the board), so that Space does not choose another.
  QCOMPARE(form.Heuristic->ItemIndex(), 2);
  QVERIFY(form.Heuristic->Button(2)->hasFocus());
  QVERIFY(questions.errors.isEmpty());
}

void TestHeuristicChoice::builtTablesAskNoMore() {
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  questions.questions.clear();
  form.Heuristic->Button(1)->click();
  form.Heuristic->Button(2)->click();
  QVERIFY(questions.questions.isEmpty());
  QCOMPARE(form.Heuristic->ItemIndex(), 2);

  // The read-out follows the board, and the heuristic solves.
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12")));
  bool isNumber = false;
  QVERIFY(form.WD555Dist->text().toInt(&isNumber) >= form.WalkingDist->text().toInt());
  QVERIFY(isNumber);
  ClickSolve(form);
  QCOMPARE(form.Searchdepth->text(), QStringLiteral("20"));
  QVERIFY(questions.errors.isEmpty());
}

void TestHeuristicChoice::withoutMemory() {
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  questions.questions.clear();
  questions.confirmAnswer = true;
  // No room for a build's work arrays.
  SetAllocationLimit(AllocatedTableBytes() + (std::size_t{1} << 20));

  // 6-3-6: the failure is shown; the choice stays and nothing is loaded.
  form.Heuristic->Button(3)->click();
  QCOMPARE(questions.questions, QStringList{kAsk636});
  QCOMPARE(questions.errors, QStringList{"There is not enough memory to do this."});
  QCOMPARE(form.Heuristic->ItemIndex(), 3);
  QVERIFY(form.Heuristic->Button(3)->hasFocus());
  QVERIFY(!form.Engine().TableLoaded(TableId::k1to6));
  QVERIFY(form.ButtonSolve->isEnabled());

  // 7-8: the memory message; both tables are given up for good.
  questions.questions.clear();
  questions.errors.clear();
  form.Heuristic->Button(4)->click();
  QCOMPARE(questions.questions, QStringList{kAsk78});
  QCOMPARE(questions.errors, QStringList{kNoMemoryFor78});
  QCOMPARE(form.Heuristic->ItemIndex(), 1);
  QVERIFY(form.Heuristic->Button(4)->hasFocus());
  QVERIFY(form.Engine().TableAbsent(TableId::k1to7) && form.Engine().TableAbsent(TableId::k8to15));
  QVERIFY(!window_->folder.Has(QStringLiteral("p815")));

  // From now on the message comes at once, every time.
  SetAllocationLimit(0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    questions.questions.clear();
    questions.errors.clear();
    form.Heuristic->Button(4)->click();
    QVERIFY(questions.questions.isEmpty());
    QCOMPARE(questions.errors, QStringList{kNoMemoryFor78});
    QCOMPARE(form.Heuristic->ItemIndex(), 1);
  }
  form.RefreshDisplay();
  QCOMPARE(form._78Dist->text(), QStringLiteral("-1"));
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestHeuristicChoice)
#include "heuristic_test.moc"
