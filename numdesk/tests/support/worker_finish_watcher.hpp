#pragma once
// The window's part of a worker, for programs that run one without a window: it takes the
// worker's messages and notes when the worker has ended.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "progress/worker_messages.hpp"

namespace numdesk_test {

class FinishWatcher : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == numdesk::WM_WORKER_FINISHED) finished = true;
    return event->type() >= numdesk::WM_WORKER_LOG_TEXT || QObject::event(event);
  }
  bool finished = false;
};

// Sleeps in the event loop, as the desktop's window thread does, until the worker has ended.
// (processEvents with a time limit drops WaitForMoreEvents and would spin a core that the
// engines need.)
inline void WaitForTheEnd(const FinishWatcher& page) {
  while (!page.finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace numdesk_test
