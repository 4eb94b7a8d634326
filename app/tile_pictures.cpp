/*
 * Draws red bevelled number tiles with QPainter, both as single pictures and as parts of the
 * program's icon. Both public functions get a transparent pixmap from Canvas and let PaintTile
 * fill rectangles on it. PaintTile derives its measures from the rectangle it is given, so the
 * same code serves a 64-pixel tile and the small cells of an icon.
 */
#include "tile_pictures.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QtMath>

namespace tessarion::app {

namespace {

const QColor kFace(200, 32, 40);
const QColor kFaceLow(172, 22, 30);
const QColor kLightEdge(246, 170, 166);
const QColor kSideEdge(226, 112, 108);
const QColor kShadeEdge(120, 12, 18);
const QColor kDarkEdge(96, 8, 14);

// A tile of any size in `r`: four bevel faces lit from the upper left, the
// face with a slight gradient, and the number in white with a soft shadow.
void PaintTile(QPainter& p, const QRectF& r, int number) {
  const qreal bevel = r.width() * 0.085;
  const QRectF face = r.adjusted(bevel, bevel, -bevel, -bevel);
  p.setPen(Qt::NoPen);
  p.setBrush(kLightEdge);
  p.drawPolygon(QPolygonF({r.topLeft(), r.topRight(), face.topRight(), face.topLeft()}));
  p.setBrush(kSideEdge);
  p.drawPolygon(QPolygonF({r.topLeft(), face.topLeft(), face.bottomLeft(), r.bottomLeft()}));
  p.setBrush(kShadeEdge);
  p.drawPolygon(QPolygonF({r.topRight(), r.bottomRight(), face.bottomRight(), face.topRight()}));
  p.setBrush(kDarkEdge);
  p.drawPolygon(
      QPolygonF({r.bottomLeft(), face.bottomLeft(), face.bottomRight(), r.bottomRight()}));
  QLinearGradient gradient(face.topLeft(), face.bottomLeft());
  gradient.setColorAt(0, kFace);
  gradient.setColorAt(1, kFaceLow);
  p.setBrush(gradient);
  p.drawRect(face);

  // Zero leaves the face bare, which ProgramIcon uses for its small sizes.
  if (number <= 0) return;
  const QString text = QString::number(number);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // Two digits get a smaller font to fit the face: at height 64, 28 pixels instead of 33.
  font.setPixelSize(qRound(r.height() * (text.size() > 1 ? 0.44 : 0.52)));
  p.setFont(font);
  const qreal offset = qMax<qreal>(1, r.width() / 40);
  p.setPen(QColor(70, 0, 6, 150));
  // The shadow goes first so that the white digits cover it.
  p.drawText(face.translated(offset, offset), Qt::AlignCenter, text);
  p.setPen(Qt::white);
  p.drawText(face, Qt::AlignCenter, text);
}

QPixmap Canvas(int size, qreal ratio) {
  // Rounded up to whole device pixels: size 64 at ratio 1.5 gives 96. With the ratio set, painters
  // still use coordinates up to 64.
  QPixmap pixmap(qCeil(size * ratio), qCeil(size * ratio));
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's content is undefined until filled.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap TilePicture(int number) {
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap = Canvas(kTilePictureSize, ratio);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  PaintTile(p, QRectF(0, 0, kTilePictureSize, kTilePictureSize), number);
  return pixmap;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap = Canvas(size, 1.0);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal margin = size / 16.0;
    const QRectF board(margin, margin, size - 2 * margin, size - 2 * margin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(58, 62, 70));
    p.drawRoundedRect(board, size / 10.0, size / 10.0);
    const qreal gap = size / 32.0;
    const QRectF inner = board.adjusted(2 * gap, 2 * gap, -2 * gap, -2 * gap);
    // Two cells and one gap span the inner square: at size 64 it is 48 wide, the gap 2 and each
    // cell 23.
    const qreal cell = (inner.width() - gap) / 2;
    for (int k = 0; k < 3; ++k) {
      // Column k % 2, row k / 2: the lower right cell stays empty.
      const QRectF r(inner.left() + (k % 2) * (cell + gap), inner.top() + (k / 2) * (cell + gap),
                     cell, cell);
      PaintTile(p, r, size >= 32 ? k + 1 : 0);
    }
    // Painting must end before the icon takes the pixmap; the painter's destructor would run only
    // after addPixmap.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tessarion::app
