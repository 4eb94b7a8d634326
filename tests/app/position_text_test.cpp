// Positions and solutions as text: pasting or typing a position, with the
// same errors as the command-line tool, and copying the position, the last
// solution or the log's selection.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include "form_fixture.h"

namespace tessarion::app::testing {

namespace {

// Read as four rows, this is 1 2 3 4, then 11 9 10 7, then 6 13 0 8, then 5 14 15 12, with 0 for
// the blank. The single spaces matter: the tests also expect this exact text back from a copy.
const char* const kTwentyMoves = "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12";

}  // namespace

// Qt Test runs the private slots in the order of their declaration, and here they share one
// window, so a solve in one test still counts in the tests after it.
class TestPositionText : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  // Has to stay ahead of copy() and copyTheLogsSelection(): once they have solved a board, Ctrl+C
  // has a solution to put on the clipboard.
  void copySolutionBeforeAnySolve();
  void paste_data();
  void paste();
  void enterPosition();
  void copy();
  void copyTheLogsSelection();
  void shortcutsShownInMenus();
  void menuKeys_data();
  void menuKeys();

 private:
  std::unique_ptr<WindowUnderTest> window_;
};

void TestPositionText::initTestCase() {
  window_ = std::make_unique<WindowUnderTest>();
  QVERIFY(StartForm(window_->form));
  // Shortcuts and keyboard focus work in the active window, so the key sequences below would be
  // lost without this wait.
  QVERIFY(QTest::qWaitForWindowActive(&window_->form));
}

void TestPositionText::init() {
  // Runs before every test and every data row. Errors left from the row before would spoil the
  // counts, and a focused log with a selection would take Ctrl+C for itself.
  window_->questions.errors.clear();
  window_->form.ButtonSolve->setFocus();
}

void TestPositionText::copySolutionBeforeAnySolve() {
  QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
  QTest::keySequence(&window_->form, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void TestPositionText::paste_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("board");  // empty: refused
  QTest::addColumn<QString>("error");

  QTest::newRow("blanks") << kTwentyMoves << kTwentyMoves << "";
  QTest::newRow("commas and a line break") << "1,2,3,4,\n11,9,10,7,6,13,0,8,5,14,15,12\n"
                                           << kTwentyMoves << "";
  // Three entries are also too few, but the message wanted is the one about the entry that cannot
  // be read.
  QTest::newRow("not a number") << "1 2 x"
                                << ""
                                << "'x' is not a number";
  // There are sixteen entries, so the count gives no cause for an error and the range check has to
  // speak.
  QTest::newRow("out of range") << "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 17"
                                << ""
                                << "number 17 is outside 0 to 15";
  // The message counts entries from 1: the two equal numbers are the first and the second.
  QTest::newRow("twice") << "1 1 3 4 5 6 7 8 9 10 11 12 13 14 15 0"
                         << ""
                         << "number 1 appears twice (entries 1 and 2)";
  QTest::newRow("too few") << "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"
                           << ""
                           << "expected 16 numbers, got 15";
  QTest::newRow("empty") << ""
                         << ""
                         << "expected 16 numbers, got 0";
}

void TestPositionText::paste() {
  QFETCH(QString, text);
  QFETCH(QString, board);
  QFETCH(QString, error);
  TForm1& form = window_->form;
  // A known board that differs from the pasted one, so that both a refused and an accepted paste
  // can be told from the state before.
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0")));
  const Board before = form.Board;
  QGuiApplication::clipboard()->setText(text);

  QTest::keySequence(&form, QKeySequence::Paste);

  if (board.isEmpty()) {
    QCOMPARE(form.Board, before);
    // Exactly one message for a refused paste; a second one for the same text would fail here.
    QCOMPARE(window_->questions.errors.size(), 1);
    QVERIFY2(window_->questions.errors.first().contains(error),
             qPrintable(window_->questions.errors.first()));
  } else {
    QCOMPARE(form.Board, MakeBoard(board.toLatin1()));
    QVERIFY(window_->questions.errors.isEmpty());
    // Tile 11 is 3 steps from its place, tiles 9, 10, 6, 13 and 5 are 2 each, and tiles 7, 8 and
    // 12 are 1 each: 3 + 10 + 3 = 16.
    QCOMPARE(form.ManhattanDist->text(), QStringLiteral("16"));
    // The picture has to stand where the board says: 15 is the fifteenth number of the text, which
    // is cell 14 counted from 0.
    QCOMPARE(form.TileImages[15]->pos(), CellOrigin(14));
  }
}

void TestPositionText::enterPosition() {
  TForm1& form = window_->form;
  ScriptedQuestions& questions = window_->questions;
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0")));
  // A faulty answer is offered again for mending; Cancel keeps the board.
  questions.offeredPositions.clear();
  // The first answer has three numbers and is refused, the second is complete. The question
  // therefore comes twice, first with the current board and then with the faulty text, and one
  // error is shown between.
  questions.positionAnswers = {QStringLiteral("1 2 3"), QString::fromLatin1(kTwentyMoves)};
  form.findChild<QAction*>(QStringLiteral("EnterPositionAction"))->trigger();
  QCOMPARE(questions.offeredPositions,
           (QStringList{"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0", "1 2 3"}));
  QCOMPARE(questions.errors.size(), 1);
  QCOMPARE(form.Board, MakeBoard(kTwentyMoves));

  // Both scripted answers went into the first run, so this one plays the Cancel: the question
  // comes once, offering the new board, and the board stays.
  questions.offeredPositions.clear();
  form.findChild<QAction*>(QStringLiteral("EnterPositionAction"))->trigger();
  QCOMPARE(questions.offeredPositions, QStringList{kTwentyMoves});
  QCOMPARE(form.Board, MakeBoard(kTwentyMoves));
}

void TestPositionText::copy() {
  TForm1& form = window_->form;
  QVERIFY(form.SetPositionText(QString::fromLatin1(kTwentyMoves)));
  ClickSolve(form);
  form.ButtonSolve->setFocus();

  // The copied solution is the bare tile numbers with blanks between them, without the bars of the
  // log's move line.
  QTest::keySequence(&form, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("15 14 13 9 11 6 5 13 14 15 10 11 6 5 9 10 11 7 8 12"));

  // Solving has not moved the tiles, so the position copied is still the one that was set, not the
  // goal.
  form.findChild<QAction*>(QStringLiteral("CopyPositionAction"))->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(kTwentyMoves));
}

void TestPositionText::copyTheLogsSelection() {
  TForm1& form = window_->form;
  QVERIFY(form.SetPositionText(QString::fromLatin1(kTwentyMoves)));
  ClickSolve(form);
  const QString solution = QStringLiteral("15 14 13 9 11 6 5 13 14 15 10 11 6 5 9 10 11 7 8 12");

  // A selection in the log, which has the focus: Ctrl+C copies it.
  QTextCursor cursor = form.Memo->textCursor();
  // From the end of the log one block back, then from its start to its end: this selects the last
  // line but one, the move line, as a line of dashes closes the run.
  cursor.movePosition(QTextCursor::End);
  cursor.movePosition(QTextCursor::PreviousBlock);
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  form.Memo->setTextCursor(cursor);
  form.Memo->setFocus();
  QTest::keySequence(&form, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), form.MemoLines().at(form.MemoLines().size() - 2));
  // The move line and the copied solution hold the same tiles in different forms. If they were
  // equal, the checks below could not tell which of the two was copied.
  QVERIFY(QGuiApplication::clipboard()->text() != solution);

  // The focus elsewhere, or no selection: the solution.
  form.ButtonSolve->setFocus();
  // The selection in the log is still there; what changes the outcome is that the log has lost the
  // focus.
  QTest::keySequence(&form, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), solution);
  // This changes the test's own copy of the cursor; the log loses its selection when the cursor is
  // set again.
  cursor.clearSelection();
  form.Memo->setTextCursor(cursor);
  form.Memo->setFocus();
  // The clipboard already holds the solution from the step before, so without clearing it a Ctrl+C
  // that did nothing would pass.
  QGuiApplication::clipboard()->clear();
  QTest::keySequence(&form, QKeySequence::Copy);
  QCOMPARE(QGuiApplication::clipboard()->text(), solution);

  // Ctrl+A, as the log's menu says, selects the whole log.
  QTest::keySequence(form.Memo, QKeySequence::SelectAll);
  // Qt gives the line breaks of a selection as paragraph separators, not as newlines, hence the
  // join with that character.
  QCOMPARE(form.Memo->textCursor().selectedText(),
           form.MemoLines().join(QChar(QChar::ParagraphSeparator)));
}

void TestPositionText::shortcutsShownInMenus() {
  // Every command of the menus names its keys there, and the keys reach it
  // wherever the focus is in the window.
  QStringList names;
  for (QAction* action : window_->form.actions()) {
    names << action->objectName();
    QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->objectName()));
    QVERIFY2(action->isShortcutVisibleInContextMenu(), qPrintable(action->objectName()));
    QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
  }
  // The comparison covers the order as well, so a command added to the window's actions needs its
  // name here in the same place.
  QCOMPARE(names, (QStringList{"UndoAction", "RedoAction", "PastePositionAction",
                               "EnterPositionAction", "CopyPositionAction", "CopySolutionAction"}));
  // Typing into a read-out field would take the keys first: the fields are
  // read-only, so Ctrl+V reaches the board from there.
  TForm1& form = window_->form;
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 0")));
  QGuiApplication::clipboard()->setText(QString::fromLatin1(kTwentyMoves));
  form.ManhattanDist->setFocus();
  QTest::keySequence(form.ManhattanDist, QKeySequence::Paste);
  QCOMPARE(form.Board, MakeBoard(kTwentyMoves));
}

void TestPositionText::menuKeys_data() {
  // Key 0: the request for a menu that the platform makes of the Menu key
  // (X11 does), sent to the control with its middle as the place.
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("firstCommand");
  QTest::newRow("board, Shift+F10")
      << "Panel1" << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Undo";
  QTest::newRow("board, Menu key") << "Panel1" << int(Qt::Key_Menu) << 0 << "Undo";
  QTest::newRow("board, the platform's request") << "Panel1" << 0 << 0 << "Undo";
  // The first command tells the two menus apart: "Copy" for the log, "Undo" for the board.
  QTest::newRow("log, Shift+F10") << "Memo" << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "Copy";
  QTest::newRow("log, Menu key") << "Memo" << int(Qt::Key_Menu) << 0 << "Copy";
}

void TestPositionText::menuKeys() {
  // The keys that open a context menu from the keyboard open the board's
  // and the log's; the board's at the blank, wherever it is.
  QFETCH(QString, control);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, firstCommand);
  TForm1& form = window_->form;
  // The blank is the tenth number, so cell 9, away from the middle of the board.
  QVERIFY(form.SetPositionText(QStringLiteral("1 2 3 4 5 6 7 8 9 0 10 11 12 13 14 15")));
  QVERIFY(WaitForSlide(form));
  QWidget* widget = form.findChild<QWidget*>(control);
  QVERIFY(widget);
  widget->setFocus();
  QStringList shown;
  QPoint shownAt;
  QTimer closer;
  closer.setInterval(20);
  // Ticks without an open popup do nothing. The timer has to run before the key is sent, since a
  // menu may hold the call in its own event loop until it is closed. The texts and the place are
  // read before closing.
  connect(&closer, &QTimer::timeout, this, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) shown << action->text();
      shownAt = menu->pos();
      menu->close();
    }
  });
  closer.start();
  if (key == 0) {
    QContextMenuEvent request(QContextMenuEvent::Keyboard, widget->rect().center(),
                              widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &request);
  } else {
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  }
  // The menu may also open after the call has returned, so the events keep running for up to two
  // seconds before the test fails.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 2000);
  closer.stop();
  QCOMPARE(shown.value(0), firstCommand);
  QVERIFY2(shown.contains(QStringLiteral("Paste position")), qPrintable(shown.join(u',')));
  // For the platform's request this shows that the place it carries, the middle of the board,
  // gives way to the blank's cell.
  if (widget == form.Panel1) QCOMPARE(shownAt, form.Panel1->mapToGlobal(CellCenter(9)));
}

}  // namespace tessarion::app::testing

QTEST_MAIN(tessarion::app::testing::TestPositionText)
#include "position_text_test.moc"
