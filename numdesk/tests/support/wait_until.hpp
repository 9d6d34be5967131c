#pragma once
// Runs the Qt event loop until a condition holds, for tests that wait on timers and threads.
// Objects deleted later (finished threads) are deleted on the way, as in a running loop.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <memory>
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

// Runs the event loop until everything posted before this call has been delivered, and what
// that posted in turn, `rounds` deep: a later event of the same queue shows that an earlier
// one has had its chance to act, which a fixed wait does not on a slow machine. False if a
// round was not delivered in time.
inline bool DeliverPostedEvents(int rounds = 3,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  for (int round = 0; round < rounds; ++round) {
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [delivered] { *delivered = true; }, Qt::QueuedConnection);
    if (!WaitUntil([&] { return *delivered; }, timeout)) return false;
  }
  return true;
}

}  // namespace numdesk_test
