#include "pages/accelerator_table.hpp"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace numdesk {
namespace {

constexpr Qt::KeyboardModifiers kTableModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// Keys as a table names them: Shift+Tab arrives as Backtab, the keypad's Enter as Enter.
QKeyCombination TableKeys(const QKeyEvent& event) {
  int key = event.key();
  if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  Qt::KeyboardModifiers modifiers = event.modifiers() & kTableModifiers;
  if (event.key() == Qt::Key_Backtab) modifiers |= Qt::ShiftModifier;
  return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

}  // namespace

AcceleratorTable::AcceleratorTable(QWidget* page, std::span<const Accelerator> table,
                                   std::function<void(int)> on_command)
    : QObject(page), page_(page), table_(table), on_command_(std::move(on_command)) {
  Watch(page);
}

void AcceleratorTable::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* control : widget->findChildren<QWidget*>()) control->installEventFilter(this);
}

bool AcceleratorTable::OnPage(QObject* watched) const {
  return watched == page_ ||
         (watched->isWidgetType() && page_->isAncestorOf(static_cast<QWidget*>(watched)));
}

int AcceleratorTable::CommandOf(const QKeyEvent& event) const {
  const QKeyCombination keys = TableKeys(event);
  const auto found = std::ranges::find(table_, keys, &Accelerator::keys);
  return found == table_.end() ? 0 : found->command;
}

bool AcceleratorTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    // Controls made after the table (an item editor, a control added later) are watched too.
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
    return false;
  }
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  if (!OnPage(watched)) return false;
  const int command = CommandOf(*static_cast<QKeyEvent*>(event));
  if (command == 0) return false;
  // Claiming the override keeps the key from the window's shortcuts; the key press follows.
  event->accept();
  if (event->type() == QEvent::KeyPress && command != kIdTakeKey && on_command_)
    on_command_(command);
  return true;
}

}  // namespace numdesk
