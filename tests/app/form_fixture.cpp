/*
 * Moves the process into a temporary folder, starts the window, and feeds it boards, clicks and
 * drag events. The waits keep the event loop running until their condition holds or time runs out.
 */
#include "form_fixture.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "tessarion/board.h"

namespace tessarion::app::testing {

WorkingFolder::WorkingFolder() : previous_(QDir::currentPath()) {
  QDir::setCurrent(folder_.path());
}

// Members are destroyed after this body, so the process has left the folder before QTemporaryDir
// removes it.
WorkingFolder::~WorkingFolder() { QDir::setCurrent(previous_); }

bool WorkingFolder::Has(const QString& file) const {
  return QFileInfo::exists(QDir(folder_.path()).filePath(file));
}

bool StartForm(TForm1& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  return QTest::qWaitFor([&form] { return form.StartupFinished(); }, 20000);
}

Board MakeBoard(const char* text) {
  const ParsedPosition parsed = ParsePosition(text);
  // Text that gives no board yields a default Board, without an error.
  return parsed.board.value_or(Board{});
}

void ShowBoard(TForm1& form, const Board& board) {
  form.Board = board;
  form.RefreshDisplay();
}

QStringList ClickSolve(TForm1& form) {
  // The old line count marks where this solve's lines begin.
  const qsizetype before = form.MemoLines().size();
  QTest::mouseClick(form.ButtonSolve, Qt::LeftButton);
  return form.MemoLines().mid(before);
}

bool WaitForSlide(TForm1& form) {
  return QTest::qWaitFor([&form] { return !form.Timer1->isActive(); }, 5000);
}

// Cells count from 0 in rows of four: cell 6 is column 2, row 1, so (130, 66).
QPoint CellOrigin(int cell) { return {2 + 64 * (cell % 4), 2 + 64 * (cell / 4)}; }

QPoint CellCenter(int cell) { return CellOrigin(cell) + QPoint(32, 32); }

bool SendDragAndDrop(QWidget* target, const QPoint& pos, QMimeData* data) {
  // Takes ownership: `data` is deleted on return, even when the move is refused.
  std::unique_ptr<QMimeData> owned(data);
  QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;  // the window system drops only where accepted
  QDropEvent drop(QPointF(pos), Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

}  // namespace tessarion::app::testing
