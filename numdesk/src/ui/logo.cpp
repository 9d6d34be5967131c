/*
 * Draws the logo as vector shapes on a 58 by 58 grid scaled to any rectangle. It renders the logo
 * at 16, 32 and 64 pixels into one QIcon, which keeps all three sizes.
 */
#include "ui/logo.hpp"

#include <QPainterPath>
#include <QPixmap>

namespace numdesk {

void PaintLogo(QPainter& painter, const QRect& area) {
  // save and restore return the caller's transform, pen, brush and render hints unchanged after
  // drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(area.topLeft());
  // The two axes scale separately, so a rectangle that is not square stretches the drawing.
  const double scale = area.width() / 58.0;
  painter.scale(scale, area.height() / 58.0);

  // The page with a folded corner.
  QPainterPath page;
  page.moveTo(10, 3);
  page.lineTo(38, 3);
  page.lineTo(48, 13);
  page.lineTo(48, 55);
  page.lineTo(10, 55);
  page.closeSubpath();
  painter.setPen(QPen(QColor(60, 70, 90), 1.5));
  painter.setBrush(QColor(250, 250, 245));
  painter.drawPath(page);
  // These two lines draw the fold, from the cut corner down to 38,13 and then across to the page's
  // right edge.
  painter.drawLine(QPointF(38, 3), QPointF(38, 13));
  painter.drawLine(QPointF(38, 13), QPointF(48, 13));

  // Lines of text.
  painter.setPen(QPen(QColor(160, 170, 185), 2));
  // Four grey lines, at y 19, 25, 31 and 37.
  for (int y = 19; y <= 37; y += 6) painter.drawLine(QPointF(15, y), QPointF(43, y));

  // The Bates stamp at the foot of the page.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(176, 32, 40));
  painter.drawRoundedRect(QRectF(20, 43, 26, 9), 2, 2);
  painter.setBrush(QColor(255, 255, 255));
  // Seven white bars, at x 23 to 41 in steps of 3, all inside the red rectangle that spans x 20 to
  // 46.
  for (int x = 23; x <= 41; x += 3) painter.drawRect(QRectF(x, 46, 1.6, 3));
  painter.restore();
}

QIcon LogoIcon() {
  QIcon icon;
  for (int side : {16, 32, 64}) {
    QPixmap picture(side, side);
    // A new QPixmap's content is undefined, so it is cleared to transparent; the parts outside the
    // page then stay see-through.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    PaintLogo(painter, QRect(0, 0, side, side));
    // Painting ends before the pixmap is added, so the icon gets the finished picture.
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace numdesk
