/*
 * Catches F1 anywhere in the application while a dialog is the window in front, and opens help for
 * it instead of letting window shortcuts fire. ShowHelpFor climbs the owning windows for a named
 * topic before falling back to the page help callback.
 */
#include "shell/dialog_help_key.hpp"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include "dialogs/help_topics.hpp"

namespace numdesk {
namespace {

bool IsHelpKey(const QEvent& event) {
  if (event.type() != QEvent::ShortcutOverride && event.type() != QEvent::KeyPress) return false;
  const auto& key = static_cast<const QKeyEvent&>(event);
  // Only the keypad flag is masked out; F1 held with Shift, Ctrl or Alt is left alone.
  return key.key() == Qt::Key_F1 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

DialogHelpKey::DialogHelpKey(QWidget* main_window, std::function<void()> page_help)
    : QObject(main_window), main_window_(main_window), page_help_(std::move(page_help)) {
  qApp->installEventFilter(this);
}

bool DialogHelpKey::eventFilter(QObject* watched, QEvent* event) {
  if (!IsHelpKey(*event) || !watched->isWidgetType()) return false;
  auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
  if (dialog == nullptr) return false;
  // Claiming the override keeps the key from any shortcut; the key press follows.
  event->accept();
  if (event->type() == QEvent::KeyPress) ShowHelpFor(dialog);
  return true;
}

void DialogHelpKey::ShowHelpFor(QWidget* dialog) const {
  for (QWidget* window = dialog; window != nullptr && window != main_window_;
       window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
    if (const std::optional<int> topic = NamedHelpTopic(*window)) {
      ShowHelpTopic(*topic, dialog);
      return;
    }
  }
  if (page_help_) page_help_();
}

}  // namespace numdesk
