#include "controls/list_control_with_tip.hpp"

#include <QPainter>

namespace numdesk {

CListControlWithTip::CListControlWithTip(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
}

void CListControlWithTip::SetHintText(const QString& text) {
  hint_ = text;
  viewport()->update();
}

bool CListControlWithTip::IsEmpty() const {
  return model() == nullptr || model()->rowCount(rootIndex()) == 0;
}

void CListControlWithTip::paintEvent(QPaintEvent* event) {
  const bool was_empty = std::exchange(was_empty_, IsEmpty());
  // Whenever the hint comes or goes, the whole area is painted again, so none of it is left.
  if (was_empty != was_empty_) viewport()->update();
  if (was_empty_ && !hint_.isEmpty())
    PaintHint();
  else
    QTreeView::paintEvent(event);
}

void CListControlWithTip::PaintHint() {
  // The viewport is the list's area under its header.
  const QRect area = viewport()->rect();
  QPainter painter(viewport());
  painter.fillRect(area, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font());
  constexpr int kFlags = Qt::TextWordWrap | Qt::AlignHCenter;
  QRect measured = painter.boundingRect(area, kFlags, hint_);
  measured.moveCenter(area.center());
  painter.drawText(measured, kFlags | Qt::TextDontClip, hint_);
}

}  // namespace numdesk
