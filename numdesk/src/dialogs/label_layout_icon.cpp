/*
 * Draws a 32-pixel icon of a 3 by 3 label grid, then a line through the cell centres in fill order
 * and a dot on the first one; LabelOrder only decides whether the outer loop walks rows or
 * columns.
 */
#include "dialogs/label_layout_icon.hpp"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace numdesk {
namespace {

constexpr int kCells = 3;
constexpr qreal kMargin = 2;
constexpr qreal kGap = 2;
// Worked: (32 - 4 - 4) / 3 = 8 pixels per cell, so with the 2-pixel gap the cells start at 2, 12
// and 22.
constexpr qreal kCell = (kLabelLayoutIconSize - 2 * kMargin - (kCells - 1) * kGap) / kCells;

QRectF CellRect(int row, int column) {
  return QRectF(kMargin + column * (kCell + kGap), kMargin + row * (kCell + kGap), kCell, kCell);
}

}  // namespace

QIcon LabelLayoutIcon(LabelOrder order) {
  QPixmap pixmap(kLabelLayoutIconSize, kLabelLayoutIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setPen(QPen(QColor(128, 128, 128), 1));
  painter.setBrush(Qt::white);
  // Each outline is inset half a pixel so the 1-pixel pen falls on whole pixels inside its cell.
  for (int row = 0; row < kCells; ++row)
    for (int column = 0; column < kCells; ++column)
      painter.drawRect(CellRect(row, column).adjusted(0.5, 0.5, -0.5, -0.5));

  // The labels' centres in the order the sheet fills them.
  QPolygonF path;
  for (int outer = 0; outer < kCells; ++outer) {
    for (int inner = 0; inner < kCells; ++inner) {
      // Along rows the outer index is the row, which gives the Z path; down columns it is the
      // column, which gives the N path.
      path << (order == LabelOrder::kAlongRows ? CellRect(outer, inner) : CellRect(inner, outer))
                  .center();
    }
  }
  painter.setPen(QPen(QColor(0, 70, 190), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(path);
  // The first label marked, so the picture reads from its start.
  painter.setBrush(QColor(0, 70, 190));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(path.front(), 2.2, 2.2);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace numdesk
