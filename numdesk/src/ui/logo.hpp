#pragma once
// The product's logo, drawn rather than stored: a numbered page with a stamp in its corner.
#include <QIcon>
#include <QPainter>
#include <QRect>

namespace numdesk {

void PaintLogo(QPainter& painter, const QRect& area);
// The logo as the main window's icon.
QIcon LogoIcon();

}  // namespace numdesk
