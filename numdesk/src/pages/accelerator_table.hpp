#pragma once
// A page's accelerator table: keys that the page turns into commands before the focused
// control sees them and before the main window's shortcuts, while the focus is on the page.
// (Shortcuts of the page and of the window on the same keys would cancel each other out.)
#include <QKeyCombination>
#include <QObject>

#include <functional>
#include <span>

class QKeyEvent;
class QWidget;

namespace numdesk {

struct Accelerator {
  QKeyCombination keys;
  int command;
};

class AcceleratorTable : public QObject {
  Q_OBJECT

 public:
  // Watches `page` and the controls on it; a key of `table` runs `on_command` with its command.
  AcceleratorTable(QWidget* page, std::span<const Accelerator> table,
                   std::function<void(int)> on_command);

  // The command of `event`'s keys; 0 when the table has none.
  int CommandOf(const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::span<const Accelerator> table_;
  std::function<void(int)> on_command_;
};

}  // namespace numdesk
