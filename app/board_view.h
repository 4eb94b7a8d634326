// The board: Panel1 with the fifteen tile images, the slide animation of
// Timer1, clicks, drags and the arrow keys. The view paints and reacts; the
// position it shows belongs to the window, which decides when it may change.
#pragma once

#include <array>

#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QTimer>

#include "tessarion/board.h"

class QMimeData;

namespace tessarion::app {

// An image control showing one tile; its Tag is the tile's number.
class TileImage : public QLabel {
 public:
  TileImage(int tag, QWidget* parent);
  const int Tag;
};

// A timer with a Tag, as Timer1 counts the steps of a slide in it.
class TagTimer : public QTimer {
 public:
  using QTimer::QTimer;
  int Tag = 0;
};

class BoardView : public QFrame {
  Q_OBJECT

 public:
  // Shows `board` (screen cells, the user's numbers), which the caller owns
  // and which outlives the view.
  BoardView(tessarion::Board& board, QWidget* parent);

  // Image k draws tile k (k = 1..15); entry 0, the blank, has no image.
  std::array<TileImage*, 16> TileImages{};
  TagTimer* Timer1;
  // The running slide: the image that moves and its direction on the screen
  // (0 left, 1 right, 2 up, 3 down).
  TileImage* SlidingTile = nullptr;
  int SlideDirection = 0;

  // Puts every tile image on its cell.
  void PlaceTiles();
  // Moves the tile on `cell` into the blank beside it (right, left, up, down:
  // the first that holds) and starts its slide; the board changes at once.
  // False when no neighbour holds the blank.
  bool StartSlide(int cell);
  // Ends a running slide at once, every image on its cell. No SlideEnded.
  void FinishSlide();
  bool Sliding() const { return Timer1->isActive(); }

  // While `reason` is not empty the user cannot change the board: clicks,
  // drags and keys show the reason instead (see Refuse).
  void SetEditLock(const QString& reason) { editLock_ = reason; }
  const QString& EditLock() const { return editLock_; }
  // Tells the user why an action was refused: the system beep and a short
  // notice across the board for a few seconds.
  void Refuse(const QString& reason);
  // The notice on show, or empty.
  QString Notice() const;

  // The handlers of the design's board. `source` is the dragged tile image,
  // nullptr when the dragged object is not one.
  void Image1MouseDown(TileImage* sender, Qt::MouseButton button);
  void Image1DragOver(TileImage* sender, TileImage* source, bool& accept);
  void Image1DragDrop(TileImage* sender, TileImage* source);
  void Panel1DragOver(TileImage* source, bool& accept);
  void Panel1DragDrop(TileImage* source, int x, int y);
  void Timer1Timer();
  // An arrow key: the tile beside the blank on the side opposite the key's
  // direction slides in that direction (0 left, 1 right, 2 up, 3 down).
  // False when there is no such tile (the blank is at that edge).
  bool SlideByKey(int direction);

  // The centre of the blank's cell, where the board's menu opens from the
  // keyboard (Shift+F10, the Menu key).
  QPoint BlankCentre() const;

  // The drag payload that names a tile image of this process, and back.
  static QMimeData* TileMimeData(int tile);
  TileImage* DraggedTile(const QMimeData* mime) const;

 Q_SIGNALS:
  // The user changed the board (a click, a drag or a key); `before` is the
  // position before the change.
  void Edited(const tessarion::Board& before);
  // A slide has ended and every image stands on its cell.
  void SlideEnded();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int CellOfTile(int tile) const;
  void BeginDrag(TileImage* image, const QPoint& hotSpot);

  tessarion::Board& board_;
  QString editLock_;
  QPoint pressPoint_;
  QLabel* notice_;
  QTimer* noticeTimer_;
};

}  // namespace tessarion::app
