#pragma once
// Works each modal dialog of one class as it comes up, the way a user would, while the test
// waits in the call that opened it.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace numdesk::testing {

template <typename Dialog>
class ModalAnswer {
 public:
  // `act` runs once for every dialog of that class that becomes the modal window.
  explicit ModalAnswer(std::function<void(Dialog&)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog == last_) return;
      last_ = dialog;
      ++shown_;
      act_(*dialog);
    });
    timer_.start();
  }
  int shown() const { return shown_; }

 private:
  std::function<void(Dialog&)> act_;
  QTimer timer_;
  QPointer<Dialog> last_;
  int shown_ = 0;
};

}  // namespace numdesk::testing
