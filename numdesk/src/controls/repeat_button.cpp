/*
 * Left presses bypass QPushButton: they post the command at once and start a timer that switches
 * from the first delay to the repeat interval. Release, leaving, or a timer tick with the mouse
 * outside all stop the repeats. Keyboard clicks still arrive through clicked.
 */
#include "controls/repeat_button.hpp"

#include <QMouseEvent>

#include "messages/app_messages.hpp"
#include "ui/control_id.hpp"

namespace numdesk {

CRepeatButton::CRepeatButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &CRepeatButton::OnTimer);
  // The keyboard's click sends the same command as a mouse press.
  connect(this, &QPushButton::clicked, this, [this] {
    // A left mouse press never reaches QPushButton, so clicked here comes from the keyboard or
    // other activation.
    if (parentWidget() != nullptr) PostCommand(parentWidget(), ControlId(this));
  });
}

void CRepeatButton::mousePressEvent(QMouseEvent* event) { OnPress(event); }

void CRepeatButton::mouseDoubleClickEvent(QMouseEvent* event) { OnPress(event); }

void CRepeatButton::OnPress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPushButton::mousePressEvent(event);
    return;
  }
  // The button's own click handling stays out: a press gives exactly the posted commands.
  event->accept();
  mouse_position_ = event->position().toPoint();
  // A second press while held, such as a double-click, only updates the position and posts nothing
  // extra.
  if (isDown()) return;
  command_id_ = ControlId(this);
  // Target and id are fixed at the press, so posts during the repeats go where the press went.
  command_window_ = parentWidget();
  PostCommandToWindow();
  timer_.start(kFirstRepeatMs);
  state_ = State::kWaitingForFirstRepeat;
  setDown(true);
}

void CRepeatButton::mouseMoveEvent(QMouseEvent* event) {
  mouse_position_ = event->position().toPoint();
  if (state_ == State::kIdle) QPushButton::mouseMoveEvent(event);
}

void CRepeatButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPushButton::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  Stop();
}

void CRepeatButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  Stop();
}

void CRepeatButton::OnTimer() {
  // The mouse position is tracked by move events, so a drag off the button ends the repeats at the
  // next tick.
  if (!rect().contains(mouse_position_) || !isDown()) {
    Stop();
    return;
  }
  // The first tick switches the timer to the faster interval, and later ticks post at that rate.
  if (state_ == State::kWaitingForFirstRepeat) {
    timer_.start(kRepeatMs);
    state_ = State::kRepeating;
  }
  PostCommandToWindow();
}

void CRepeatButton::PostCommandToWindow() {
  if (command_window_) PostCommand(command_window_, command_id_);
}

void CRepeatButton::Stop() {
  timer_.stop();
  state_ = State::kIdle;
  setDown(false);
}

}  // namespace numdesk
