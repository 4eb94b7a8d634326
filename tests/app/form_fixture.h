// What the window's tests share: scripted answers to the window's questions,
// a private working folder for table files, starting the window, boards, and
// hand-built drag and drop.
#pragma once

#include <functional>
#include <optional>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "main_window.h"
#include "tessarion/board.h"
#include "user_questions.h"

class QMimeData;
class QWidget;

namespace tessarion {
// The goals by short names in the tests.
inline constexpr GoalOrientation kUpperLeft = GoalOrientation::kUpperLeft;
inline constexpr GoalOrientation kLowerRight = GoalOrientation::kLowerRight;
}  // namespace tessarion

namespace tessarion::app::testing {

// Answers the window's questions from fields a test sets, and records them.
class ScriptedQuestions : public UserQuestions {
 public:
  bool ConfirmQuit(QWidget*) override {
    ++quitQuestions;
    return quitAnswer;
  }
  bool Confirm(QWidget*, const QString& text, const QString& detail) override {
    questions << text;
    details << detail;
    return confirmAnswer;
  }
  void ShowError(QWidget*, const QString& text) override { errors << text; }
  std::optional<QString> AskPosition(QWidget*, const QString& text) override {
    offeredPositions << text;
    if (positionAnswers.isEmpty()) return std::nullopt;
    return positionAnswers.takeFirst();
  }

  bool quitAnswer = false;
  int quitQuestions = 0;
  bool confirmAnswer = false;
  QStringList questions;
  QStringList details;  // what each question added below its text
  QStringList errors;
  QStringList offeredPositions;
  QStringList positionAnswers;  // taken in turn; none left means Cancel
};

// A fresh temporary folder as the working folder while it lives: the window
// reads and writes its table files there.
class WorkingFolder {
 public:
  WorkingFolder();
  ~WorkingFolder();
  QString Path() const { return folder_.path(); }
  bool Has(const QString& file) const;

 private:
  QTemporaryDir folder_;
  QString previous_;
};

// A window with scripted answers, in a fresh working folder.
struct WindowUnderTest {
  WorkingFolder folder;
  ScriptedQuestions questions;
  TForm1 form{&questions};
};

// Shows the window and waits until its table start-up has finished. Returns
// false when it does not finish.
bool StartForm(TForm1& form);

// A board from 16 numbers in reading order, rows from the top.
Board MakeBoard(const char* text);
// Sets the window's board and refreshes the picture, as an edit does.
void ShowBoard(TForm1& form, const Board& board);

// Clicks "Solve!" and returns the log lines the solve added.
QStringList ClickSolve(TForm1& form);

// Waits until the running slide has ended. Returns false on a timeout.
bool WaitForSlide(TForm1& form);

// The top left corner of the image on a screen cell, and a point inside the
// cell, in Panel1's coordinates.
QPoint CellOrigin(int cell);
QPoint CellCenter(int cell);

// Drags `data` onto `target` at `pos` (target coordinates) as the window
// system would deliver it: enter, move, and the drop only when the target
// accepted the move. Returns whether it did.
bool SendDragAndDrop(QWidget* target, const QPoint& pos, QMimeData* data);

}  // namespace tessarion::app::testing
