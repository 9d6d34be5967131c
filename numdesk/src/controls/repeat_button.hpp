#pragma once
// A push button that repeats its command while the mouse holds it down: one command at once,
// the first repeat after the keyboard delay, then more at the keyboard repeat rate, and none
// once the mouse leaves or lets go. Commands go to the parent as command events of the
// button's control id.
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace numdesk {

class CRepeatButton : public QPushButton {
  Q_OBJECT

 public:
  // The keyboard's default delay and repeat speed settings: 500 ms, then every 28 ms.
  static constexpr int kFirstRepeatMs = (1 + 1) * 250;
  static constexpr int kRepeatMs = 400 - 12 * 31;

  explicit CRepeatButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class State { kIdle, kWaitingForFirstRepeat, kRepeating };

  void OnPress(QMouseEvent* event);
  void OnTimer();
  void PostCommandToWindow();
  void Stop();

  QTimer timer_;
  State state_ = State::kIdle;
  int command_id_ = 0;
  QPointer<QWidget> command_window_;
  // Where the mouse was at its last event, as the timer judges it.
  QPoint mouse_position_;
};

}  // namespace numdesk
