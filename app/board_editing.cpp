// Board editing from the window: the board view's handlers, the goal and
// random positions, undo and redo, the playback of a solution, and positions
// and solutions as text.
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTextCursor>

#include "main_window.h"
#include "tessarion/board.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

const QString kApplyCaption = QStringLiteral("Apply Solution");
const QString kStopCaption = QStringLiteral("Stop");

}  // namespace

bool TForm1::BoardEditable() {
  if (Panel1->EditLock().isEmpty()) return true;
  Panel1->Refuse(Panel1->EditLock());
  return false;
}

void TForm1::RecordEdit(const EditState& before) {
  if (before == ShownState()) return;
  undo_.push_back(before);
  redo_.clear();
  UpdateCommands();
}

void TForm1::ChangeBoard(const tessarion::Board& board) {
  // A slide on its way ends where the board has it, so that no image moves
  // on after the new position is shown.
  Panel1->FinishSlide();
  const EditState before = ShownState();
  Board = board;
  shownGoal_ = SelectedGoal();
  RefreshDisplay();
  RecordEdit(before);
}

void TForm1::StepThroughHistory(std::vector<EditState>& from, std::vector<EditState>& to) {
  if (from.empty() || !BoardEditable()) return;
  to.push_back(ShownState());
  Panel1->FinishSlide();
  const EditState state = from.back();
  from.pop_back();
  Board = state.board;
  shownGoal_ = state.goal;
  {
    // The goal comes back with its board; TypeClick would set the goal's
    // board instead.
    const QSignalBlocker quiet(Type->Buttons());
    Type->SetItemIndex(static_cast<int>(state.goal));
  }
  RefreshDisplay();
}

void TForm1::Undo() { StepThroughHistory(undo_, redo_); }

void TForm1::Redo() { StepThroughHistory(redo_, undo_); }

void TForm1::TypeClick() {
  // While the board is locked the group is disabled; a change by the program
  // (none today) would leave the board alone.
  if (!Panel1->EditLock().isEmpty()) return;
  ChangeBoard(GoalBoard(SelectedGoal()));
}

void TForm1::BRandomClick() {
  if (!BoardEditable()) return;
  tessarion::Board board = Board;
  engine_.RandomBoard(board, SelectedGoal());
  ChangeBoard(board);
}

int TForm1::SolutionStep() const {
  if (!solution_ || solution_->goal != SelectedGoal()) return -1;
  // The last position of the way is the goal: nothing left to play there.
  for (std::size_t i = 0; i + 1 < solution_->path.size(); ++i)
    if (solution_->path[i] == Board) return static_cast<int>(i);
  return -1;
}

void TForm1::ApplySolutionClick() {
  if (!ApplySolution->isEnabled()) return;
  if (playing_) {
    // The second click of a double-click is not a "Stop".
    if (playbackClock_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval())
      return;
    StopPlayback();
    return;
  }
  const int step = SolutionStep();
  playback_.assign(solution_->moves.begin() + step, solution_->moves.end());
  playbackStart_ = ShownState();
  playing_ = true;
  playbackClock_.start();
  ApplySolution->setText(kStopCaption);
  UpdateCommands();
  // A slide on its way ends first; its end starts the next move.
  if (!Panel1->Sliding()) PlayNextMove();
}

void TForm1::PlayNextMove() {
  // The board stays on the solution's way while it plays, so every move
  // fits; one that does not would be skipped.
  while (!playback_.empty()) {
    const int tile = playback_.front();
    playback_.erase(playback_.begin());
    for (int c = 0; c < 16; ++c)
      if (Board[c] == tile) {
        if (Panel1->StartSlide(c)) return;
        break;
      }
  }
  StopPlayback();
}

void TForm1::StopPlayback() {
  // A slide on its way ends on its own ticks; the board already has it.
  playback_.clear();
  playing_ = false;
  ApplySolution->setText(kApplyCaption);
  // The moves played are one step for Undo: back to where the playback
  // started, and Redo to where it ended.
  RecordEdit(playbackStart_);
  UpdateCommands();
}

void TForm1::OnSlideEnded() {
  RefreshReadOuts();
  if (playing_) PlayNextMove();
}

bool TForm1::SetPositionText(const QString& text) {
  if (!BoardEditable()) return false;
  const ParsedPosition parsed = ParsePosition(text.toStdString());
  if (!parsed.board) {
    questions_->ShowError(this, QStringLiteral("This is not a position: %1.\n\nA position is 16 "
                                               "numbers 0 to 15 (0 = blank) in reading order, "
                                               "rows from the top.")
                                    .arg(QString::fromStdString(parsed.error)));
    return false;
  }
  ChangeBoard(*parsed.board);
  return true;
}

void TForm1::PastePosition() { SetPositionText(QGuiApplication::clipboard()->text()); }

void TForm1::EnterPosition() {
  if (!BoardEditable()) return;
  QString text = QString::fromStdString(FormatPosition(Board));
  // Ask again with the faulty text until it is a position or the user gives up.
  while (std::optional<QString> answer = questions_->AskPosition(this, text)) {
    text = *answer;
    if (SetPositionText(text)) return;
  }
}

void TForm1::CopyPosition() {
  QGuiApplication::clipboard()->setText(QString::fromStdString(FormatPosition(Board)));
}

QString TForm1::SolutionText() const {
  QStringList tiles;
  if (solution_)
    for (int tile : solution_->moves) tiles << QString::number(tile);
  return tiles.join(QLatin1Char(' '));
}

void TForm1::CopySolution() {
  const QString text = SolutionText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void TForm1::CopySelectionOrSolution() {
  if (Memo->hasFocus() && Memo->textCursor().hasSelection())
    Memo->copy();
  else
    CopySolution();
}

}  // namespace tessarion::app
