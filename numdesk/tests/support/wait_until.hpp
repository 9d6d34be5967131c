#pragma once
// Runs the Qt event loop until a condition holds, for tests that wait on timers and threads.
// Objects deleted later (finished threads) are deleted on the way, as in a running loop.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <thread>

namespace numdesk_test {

// Whether `done` held before `timeout` ran out.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the event loop for `duration`.
inline void RunEventLoopFor(std::chrono::milliseconds duration) {
  WaitUntil([] { return false; }, duration);
}

}  // namespace numdesk_test
