#include "pages/accelerator_table.hpp"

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
    : QObject(page), table_(table), on_command_(std::move(on_command)) {
  page->installEventFilter(this);
  for (QWidget* control : page->findChildren<QWidget*>()) control->installEventFilter(this);
}

int AcceleratorTable::CommandOf(const QKeyEvent& event) const {
  const QKeyCombination keys = TableKeys(event);
  const auto found = std::ranges::find(table_, keys, &Accelerator::keys);
  return found == table_.end() ? 0 : found->command;
}

bool AcceleratorTable::eventFilter(QObject* /*watched*/, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
    return false;
  const int command = CommandOf(*static_cast<QKeyEvent*>(event));
  if (command == 0) return false;
  // Claiming the override keeps the key from the window's shortcuts; the key press follows.
  event->accept();
  if (event->type() == QEvent::KeyPress) on_command_(command);
  return true;
}

}  // namespace numdesk
