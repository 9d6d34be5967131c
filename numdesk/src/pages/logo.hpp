#pragma once
// The product's logo, drawn rather than stored: a numbered page with a stamp in its corner.
#include <QPainter>
#include <QRect>

namespace numdesk {

void PaintLogo(QPainter& painter, const QRect& area);

}  // namespace numdesk
