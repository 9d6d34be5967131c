#pragma once
// Gives the keys back to the window under a dialog once the dialog has closed, by any button.
// Not every window system activates that window again (the offscreen one never does, and one
// dialog closing as the next one opens can leave none active), and a window that is not active
// still takes typed letters into its focused box but runs none of its mnemonics or menus.
#include <QObject>
#include <QPointer>

class QWidget;

namespace numdesk {

class DialogCloseFocus : public QObject {
  Q_OBJECT

 public:
  // Watches every dialog of the application; one without a parent gives the keys back to
  // `main_window`.
  explicit DialogCloseFocus(QWidget* main_window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Activates `owner` unless another window has taken the keys meanwhile.
  static void GiveBack(const QPointer<QWidget>& owner);

  QWidget* main_window_;
};

}  // namespace numdesk
