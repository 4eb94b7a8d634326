// Board editing: clicks that slide a tile, drags that swap or move tiles, the
// goal and random positions, the playback of a solution, and positions and
// solutions as text.
#include <QClipboard>
#include <QCoreApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <vector>

#include "main_window.h"
#include "model/position_text.h"
#include "model/random_board.h"
#include "search/search_state.h"
#include "user_questions.h"

namespace tessarion::app {

namespace {

constexpr int kSlideStep = 8;
constexpr int kSlideTicks = 8;
constexpr int kTilePitch = 64;
constexpr int kTileOrigin = 2;

}  // namespace

int TForm1::CellOfTile(int tile) const {
  for (int c = 0; c < 16; ++c)
    if (Board[c] == tile) return c;
  return -1;
}

bool TForm1::StartSlide(int c) {
  const int t = Board[c];
  if (t == 0) return false;
  int target;
  if (c < 15 && (c + 1) % 4 != 0 && Board[c + 1] == 0) {
    target = c + 1;
    SlideDirection = 1;
  } else if (c > 0 && c % 4 != 0 && Board[c - 1] == 0) {
    target = c - 1;
    SlideDirection = 0;
  } else if (c - 4 >= 0 && Board[c - 4] == 0) {
    target = c - 4;
    SlideDirection = 2;
  } else if (c + 4 < 16 && Board[c + 4] == 0) {
    target = c + 4;
    SlideDirection = 3;
  } else {
    return false;
  }
  // The board takes the move at once; the picture follows on the ticks. A
  // slide that is already running goes on with its count.
  SlidingTile = TileImages[t];
  Board[target] = static_cast<std::int8_t>(t);
  Board[c] = 0;
  if (!Timer1->isActive()) Timer1->start();
  return true;
}

void TForm1::Timer1Timer() {
  if (SlidingTile) {
    QPoint at = SlidingTile->pos();
    switch (SlideDirection) {
      case 0: at.rx() -= kSlideStep; break;
      case 1: at.rx() += kSlideStep; break;
      case 2: at.ry() -= kSlideStep; break;
      default: at.ry() += kSlideStep; break;
    }
    SlidingTile->move(at);
  }
  if (--Timer1->Tag == 0) {
    Timer1->stop();
    Timer1->Tag = kSlideTicks;
    RefreshDisplay();
  }
}

void TForm1::Image1MouseDown(TileImage* sender, Qt::MouseButton button) {
  // The position being solved stays as it is until the solve ends.
  if (solveRunning_) return;
  // A tile on its way is not clicked again before it arrives.
  if (Timer1->isActive() && sender == SlidingTile) return;
  if (button == Qt::LeftButton && StartSlide(CellOfTile(sender->Tag))) return;
  if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton)
    BeginDrag(sender, pressPoint_);
}

void TForm1::BeginDrag(TileImage* image, const QPoint& hotSpot) {
  auto* drag = new QDrag(image);
  drag->setMimeData(TileMimeData(image->Tag));
  drag->setPixmap(image->pixmap());
  drag->setHotSpot(hotSpot);
  drag->exec(Qt::MoveAction);
  drag->deleteLater();
}

void TForm1::Image1DragOver(TileImage*, TileImage* source, bool& accept) {
  accept = source != nullptr && !solveRunning_;
}

void TForm1::Panel1DragOver(QWidget*, TileImage* source, bool& accept) {
  accept = source != nullptr && !solveRunning_;
}

void TForm1::Image1DragDrop(TileImage* sender, TileImage* source) {
  if (!source || source == sender || solveRunning_) return;
  // The cells come from the board, so a tile still sliding is found where
  // the board already has it.
  const int target = CellOfTile(sender->Tag);
  const int from = CellOfTile(source->Tag);
  std::swap(Board[target], Board[from]);
  RefreshDisplay();
}

void TForm1::Panel1DragDrop(QWidget*, TileImage* source, int x, int y) {
  if (!source || solveRunning_) return;
  const int row = (y - kTileOrigin) / kTilePitch;
  const int column = (x - kTileOrigin) / kTilePitch;
  if (row < 0 || row > 3 || column < 0 || column > 3) return;
  const int d = row * 4 + column;
  const int s = CellOfTile(source->Tag);
  if (Board[d] != 0) return;
  Board[d] = Board[s];
  Board[s] = 0;
  RefreshDisplay();
}

void TForm1::TypeClick() {
  Board = GoalBoard(Type->ItemIndex());
  RefreshDisplay();
}

void TForm1::BRandomClick() {
  RandomBoard(Board, Type->ItemIndex());
  ApplySolution->setEnabled(false);
  RefreshDisplay();
}

void TForm1::ApplySolutionClick() {
  // A copy, so that a solve started during the playback does not change the
  // moves being played.
  const std::vector<int> moves(SolutionMoves, SolutionMoves + SolutionLength);
  for (int k = static_cast<int>(moves.size()) - 1; k >= 0; --k) {
    while (Timer1->isActive()) {
      QThread::msleep(20);
      QCoreApplication::processEvents();
    }
    const int c = CellOfTile(moves[static_cast<std::size_t>(k)]);
    if (c >= 0) StartSlide(c);  // a tile with no blank beside it is skipped
  }
}

void TForm1::ShowPosition(const tessarion::Board& board) {
  Board = board;
  RefreshDisplay();
}

bool TForm1::SetPositionText(const QString& text) {
  if (solveRunning_) return false;
  const ParsedPosition parsed = ParsePosition(text.toStdString());
  if (!parsed.board) {
    questions_->ShowError(this, QStringLiteral("This is not a position: %1.\n\nA position is 16 "
                                               "numbers 0 to 15 (0 = blank) in reading order, "
                                               "rows from the top.")
                                    .arg(QString::fromStdString(parsed.error)));
    return false;
  }
  ShowPosition(*parsed.board);
  return true;
}

void TForm1::PastePosition() { SetPositionText(QGuiApplication::clipboard()->text()); }

void TForm1::EnterPosition() {
  if (solveRunning_) return;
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

QString TForm1::SolutionText() {
  QStringList tiles;
  for (int k = SolutionLength - 1; k >= 0; --k) tiles << QString::number(SolutionMoves[k]);
  return tiles.join(QLatin1Char(' '));
}

void TForm1::CopySolution() {
  const QString text = SolutionText();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

}  // namespace tessarion::app
