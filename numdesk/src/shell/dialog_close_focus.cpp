#include "shell/dialog_close_focus.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace numdesk {

DialogCloseFocus::DialogCloseFocus(QWidget* main_window)
    : QObject(main_window), main_window_(main_window) {
  qApp->installEventFilter(this);
}

bool DialogCloseFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Hide) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (dialog == nullptr || !dialog->isWindow()) return false;
  QWidget* parent = dialog->parentWidget();
  const QPointer<QWidget> owner = parent != nullptr ? parent->window() : main_window_;
  // Once the code that closed it has gone on: it may open the next dialog at once.
  QTimer::singleShot(0, this, [owner] { GiveBack(owner); });
  return false;
}

void DialogCloseFocus::GiveBack(const QPointer<QWidget>& owner) {
  if (owner == nullptr || !owner->isVisible() || owner->isMinimized()) return;
  // A dialog that opened meanwhile, or another window the user turned to, keeps the keys.
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != owner) return;
  const QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active->isVisible()) return;
  owner->activateWindow();
}

}  // namespace numdesk
