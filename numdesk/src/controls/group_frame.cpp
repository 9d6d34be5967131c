/*
 * On the mnemonic's shortcut, focus goes to the buddy if it is shown and enabled; otherwise the
 * shortcut is consumed.
 */
#include "controls/group_frame.hpp"

#include <QEvent>

namespace numdesk {

bool GroupFrame::event(QEvent* event) {
  if (event->type() != QEvent::Shortcut || buddy_ == nullptr) return QGroupBox::event(event);
  if (buddy_->isVisible() && buddy_->isEnabled()) buddy_->setFocus(Qt::ShortcutFocusReason);
  return true;
}

}  // namespace numdesk
