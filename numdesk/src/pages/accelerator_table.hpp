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

// The command that nothing handles: a key with it is taken and does nothing.
inline constexpr int kIdTakeKey = 32771;

class AcceleratorTable : public QObject {
  Q_OBJECT

 public:
  // Watches `page` and the controls on it, those made later too; a key of `table` runs
  // `on_command` with its command, except for kIdTakeKey.
  AcceleratorTable(QWidget* page, std::span<const Accelerator> table,
                   std::function<void(int)> on_command = {});

  // The command of `event`'s keys; 0 when the table has none.
  int CommandOf(const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Watch(QWidget* widget);
  // Whether `watched` lies on the page, not in a window of its own (a menu, a drop-down list,
  // a message box), whose keys are that window's.
  bool OnPage(QObject* watched) const;

  QWidget* page_;
  std::span<const Accelerator> table_;
  std::function<void(int)> on_command_;
};

}  // namespace numdesk
