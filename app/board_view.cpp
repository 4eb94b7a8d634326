#include "board_view.h"

#include <optional>

#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "tile_pictures.h"

namespace tessarion::app {

namespace {

constexpr int kTilePitch = 64;
constexpr int kTileOrigin = 2;
constexpr int kSlideStep = 8;
constexpr int kSlideTicks = 8;
constexpr int kNoticeMilliseconds = 2500;

// The way a tile goes on the screen (0 left, 1 right, 2 up, 3 down) when the
// blank makes `move`: the other way.
int ScreenDirectionOfTile(BlankMove move) {
  switch (move) {
    case BlankMove::kUp: return 3;
    case BlankMove::kDown: return 2;
    case BlankMove::kLeft: return 1;
    case BlankMove::kRight: return 0;
  }
  return 0;
}

const char* const kTileMimeType = "application/x-tessarion-tile";

}  // namespace

TileImage::TileImage(int tag, QWidget* parent) : QLabel(parent), Tag(tag) {}

BoardView::BoardView(tessarion::Board& board, QWidget* parent)
    : QFrame(parent),
      Timer1(new TagTimer(this)),
      board_(board),
      notice_(new QLabel(this)),
      noticeTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("Panel1"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAcceptDrops(true);
  // The arrow keys play on the board once it has the focus.
  setFocusPolicy(Qt::StrongFocus);
  for (int k = 1; k <= 15; ++k) {
    auto* image = new TileImage(k, this);
    image->setObjectName(QStringLiteral("Image%1").arg(k));
    image->setGeometry(kTileOrigin + kTilePitch * ((k - 1) % 4),
                       kTileOrigin + kTilePitch * ((k - 1) / 4), 68, 69);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(TilePicture(k));
    // Only the picture takes clicks and drops; the rest of the control lets
    // them through to what lies below.
    image->setMask(QRegion(0, 0, kTilePictureSize, kTilePictureSize));
    image->setAcceptDrops(true);
    image->setContextMenuPolicy(Qt::PreventContextMenu);
    image->installEventFilter(this);
    TileImages[k] = image;
  }

  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(20);
  Timer1->Tag = kSlideTicks;
  connect(Timer1, &QTimer::timeout, this, &BoardView::Timer1Timer);

  // The notice lies across the middle of the board, above the tiles, and
  // lets the mouse through.
  notice_->setObjectName(QStringLiteral("BoardNotice"));
  notice_->setGeometry(10, 98, 242, 64);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);
  notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice_->setStyleSheet(
      QStringLiteral("QLabel { background: rgba(0, 0, 0, 185); color: white; border-radius: 4px; "
                     "padding: 4px; }"));
  notice_->hide();
  noticeTimer_->setSingleShot(true);
  noticeTimer_->setInterval(kNoticeMilliseconds);
  connect(noticeTimer_, &QTimer::timeout, notice_, &QWidget::hide);
}

int BoardView::CellOfTile(int tile) const {
  for (int c = 0; c < 16; ++c)
    if (board_[c] == tile) return c;
  return -1;
}

void BoardView::PlaceTiles() {
  for (int c = 0; c < 16; ++c) {
    const int t = board_[c];
    if (t != 0)
      TileImages[t]->move((c % 4) * kTilePitch + kTileOrigin, (c / 4) * kTilePitch + kTileOrigin);
  }
}

bool BoardView::StartSlide(int c) {
  if (c < 0 || c > 15) return false;
  const int t = board_[c];
  const std::optional<BlankMove> move = BlankMoveOf(board_, t);
  if (!move) return false;
  SlideDirection = ScreenDirectionOfTile(*move);
  // The board takes the move at once; the picture follows on the ticks. A
  // slide that is already running goes on with its count.
  SlidingTile = TileImages[t];
  SlideTile(board_, t);
  if (!Timer1->isActive()) Timer1->start();
  return true;
}

void BoardView::FinishSlide() {
  if (!Timer1->isActive()) return;
  Timer1->stop();
  Timer1->Tag = kSlideTicks;
  PlaceTiles();
}

void BoardView::Timer1Timer() {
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
    PlaceTiles();
    Q_EMIT SlideEnded();
  }
}

bool BoardView::SlideByKey(int direction) {
  // The tile goes the way of the key; the blank the other way.
  constexpr BlankMove kBlankMoveOfKey[] = {BlankMove::kRight, BlankMove::kLeft, BlankMove::kDown,
                                           BlankMove::kUp};
  const int tile = TileMovedBy(board_, kBlankMoveOfKey[direction & 3]);
  return tile != 0 && StartSlide(CellOfTile(tile));
}

void BoardView::Refuse(const QString& reason) {
  QApplication::beep();
  notice_->setText(reason);
  notice_->raise();
  notice_->show();
  noticeTimer_->start();
}

QString BoardView::Notice() const { return notice_->isVisible() ? notice_->text() : QString(); }

void BoardView::Image1MouseDown(TileImage* sender, Qt::MouseButton button) {
  if (!editLock_.isEmpty()) {
    Refuse(editLock_);
    return;
  }
  // A tile on its way is not clicked again before it arrives.
  if (Timer1->isActive() && sender == SlidingTile) return;
  const tessarion::Board before = board_;
  if (button == Qt::LeftButton && StartSlide(CellOfTile(sender->Tag))) {
    Q_EMIT Edited(before);
    return;
  }
  if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton)
    BeginDrag(sender, pressPoint_);
}

void BoardView::BeginDrag(TileImage* image, const QPoint& hotSpot) {
  auto* drag = new QDrag(image);
  drag->setMimeData(TileMimeData(image->Tag));
  drag->setPixmap(image->pixmap());
  drag->setHotSpot(hotSpot);
  drag->exec(Qt::MoveAction);
  drag->deleteLater();
}

void BoardView::Image1DragOver(TileImage*, TileImage* source, bool& accept) {
  accept = source != nullptr && editLock_.isEmpty();
}

void BoardView::Panel1DragOver(TileImage* source, bool& accept) {
  accept = source != nullptr && editLock_.isEmpty();
}

void BoardView::Image1DragDrop(TileImage* sender, TileImage* source) {
  if (!source || source == sender || !editLock_.isEmpty()) return;
  // The cells come from the board, so a tile still sliding is found where
  // the board already has it.
  const tessarion::Board before = board_;
  std::swap(board_[CellOfTile(sender->Tag)], board_[CellOfTile(source->Tag)]);
  PlaceTiles();
  Q_EMIT Edited(before);
}

void BoardView::Panel1DragDrop(TileImage* source, int x, int y) {
  if (!source || !editLock_.isEmpty()) return;
  const int row = (y - kTileOrigin) / kTilePitch;
  const int column = (x - kTileOrigin) / kTilePitch;
  if (row < 0 || row > 3 || column < 0 || column > 3) return;
  const int d = row * 4 + column;
  const int s = CellOfTile(source->Tag);
  if (board_[d] != 0) return;
  const tessarion::Board before = board_;
  board_[d] = board_[s];
  board_[s] = 0;
  PlaceTiles();
  Q_EMIT Edited(before);
}

QMimeData* BoardView::TileMimeData(int tile) {
  auto* data = new QMimeData;
  data->setData(
      QString::fromLatin1(kTileMimeType),
      QByteArray::number(QCoreApplication::applicationPid()) + ' ' + QByteArray::number(tile));
  return data;
}

TileImage* BoardView::DraggedTile(const QMimeData* mime) const {
  if (!mime) return nullptr;
  const QList<QByteArray> fields = mime->data(QString::fromLatin1(kTileMimeType)).split(' ');
  if (fields.size() != 2 || fields[0].toLongLong() != QCoreApplication::applicationPid())
    return nullptr;
  bool ok = false;
  const int tile = fields[1].toInt(&ok);
  return ok && tile >= 1 && tile <= 15 ? TileImages[tile] : nullptr;
}

bool BoardView::eventFilter(QObject* watched, QEvent* e) {
  auto* image = dynamic_cast<TileImage*>(watched);
  if (!image) return QFrame::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(e);
      pressPoint_ = mouse->position().toPoint();
      setFocus(Qt::MouseFocusReason);
      Image1MouseDown(image, mouse->button());
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(e);
      bool accept = false;
      Image1DragOver(image, DraggedTile(drag->mimeData()), accept);
      if (accept)
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(e);
      Image1DragDrop(image, DraggedTile(drop->mimeData()));
      drop->acceptProposedAction();
      return true;
    }
    default: return QFrame::eventFilter(watched, e);
  }
}

void BoardView::dragEnterEvent(QDragEnterEvent* e) { dragMoveEvent(e); }

void BoardView::dragMoveEvent(QDragMoveEvent* e) {
  bool accept = false;
  Panel1DragOver(DraggedTile(e->mimeData()), accept);
  if (accept)
    e->acceptProposedAction();
  else
    e->ignore();
}

void BoardView::dropEvent(QDropEvent* e) {
  const QPoint at = e->position().toPoint();
  Panel1DragDrop(DraggedTile(e->mimeData()), at.x(), at.y());
  e->acceptProposedAction();
}

QPoint BoardView::BlankCentre() const {
  int blank = 0;
  while (blank < 15 && board_[blank] != 0) ++blank;
  return {kTileOrigin + kTilePitch * (blank % 4) + kTilePitch / 2,
          kTileOrigin + kTilePitch * (blank / 4) + kTilePitch / 2};
}

bool BoardView::event(QEvent* e) {
  // A menu asked for from the keyboard comes with the middle of the board
  // (the X11 platform turns the Menu key into such a request at the focus
  // widget's centre); the board's menu opens at the blank instead, as it
  // does for Shift+F10.
  if (e->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard &&
      contextMenuPolicy() == Qt::CustomContextMenu) {
    Q_EMIT customContextMenuRequested(BlankCentre());
    e->accept();
    return true;
  }
  return QFrame::event(e);
}

void BoardView::keyPressEvent(QKeyEvent* e) {
  int direction;
  switch (e->key()) {
    case Qt::Key_Left: direction = 0; break;
    case Qt::Key_Right: direction = 1; break;
    case Qt::Key_Up: direction = 2; break;
    case Qt::Key_Down: direction = 3; break;
    default: QFrame::keyPressEvent(e); return;
  }
  e->accept();
  if (!editLock_.isEmpty()) {
    Refuse(editLock_);
    return;
  }
  // At the board's edge the key has nothing to move and does nothing.
  const tessarion::Board before = board_;
  if (SlideByKey(direction)) Q_EMIT Edited(before);
}

void BoardView::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!hasFocus()) return;
  // The frame in the highlight colour says where the arrow keys go.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Highlight));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BoardView::focusInEvent(QFocusEvent* e) {
  QFrame::focusInEvent(e);
  update();
}

void BoardView::focusOutEvent(QFocusEvent* e) {
  QFrame::focusOutEvent(e);
  update();
}

}  // namespace tessarion::app
